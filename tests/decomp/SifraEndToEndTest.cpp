// The whole Sifra job on a crop of the image library's built-in logo picture, run as a child
// process in a fresh working folder: the mode files, their sum, the console, reproducibility.
#include <Magick++.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>

#include "Gridel.h"
#include "SifraJob.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// A fresh working folder with output/BinData and the picture logo.png (a crop of logo:).
fs::path MakeWorkFolder(const std::string& Name) {
  const fs::path Dir =
      fs::temp_directory_path() / ("decomp_e2e_" + std::to_string(::getpid()) + "_" + Name);
  fs::remove_all(Dir);
  fs::create_directories(Dir / "output" / "BinData");
  static const bool Initialised = (Magick::InitializeMagick(nullptr), true);
  (void)Initialised;
  Magick::Image Logo("logo:");
  Logo.crop(Magick::Geometry(96, 72, 250, 150));
  Logo.page(Magick::Geometry(0, 0, 0, 0));
  Logo.write((Dir / "logo.png").string());
  return Dir;
}

// Runs Sifra with Words in Dir; returns its exit status, the console in Out.
int RunSifra(const fs::path& Dir, const std::string& Words, std::string& Out) {
  const std::string Cmd =
      "cd '" + Dir.string() + "' && '" SIFRA_EXE "' " + Words + " > console.txt";
  const int Status = std::system(Cmd.c_str());
  Out = ReadFile(Dir / "console.txt");
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// The decomposition input the job should have formed from logo.png.
Gridel ExpectedInput(const fs::path& Dir, bool Log) {
  Gridel RbyL(0, 0), GbyL(0, 0), BbyL(0, 0), L(0, 0);
  ReadImage((Dir / "logo.png").string(), RbyL, GbyL, BbyL, L);
  if (Log)
    for (int r = 0; r < L.NRows(); ++r)
      for (int c = 0; c < L.NCols(); ++c) L(r, c) = std::log(0.1 + L(r, c));
  return L;
}

fs::path ModeFile(const fs::path& Dir, int i) {
  return Dir / "output" / "BinData" / ("LumOut_" + std::to_string(i) + ".bin");
}

void ExpectModesAddUp(const fs::path& Dir, int Count, const Gridel& Input) {
  Gridel Sum(Input.NRows(), Input.NCols());
  for (int i = 0; i < Count; ++i) {
    const Gridel Mode(ModeFile(Dir, i).string());
    ASSERT_EQ(Mode.NRows(), 72);
    ASSERT_EQ(Mode.NCols(), 96);
    Sum += Mode;
  }
  EXPECT_FALSE(fs::exists(ModeFile(Dir, Count)));
  for (int r = 0; r < 72; ++r)
    for (int c = 0; c < 96; ++c) ASSERT_NEAR(Sum(r, c), Input(r, c), 1e-11) << r << ", " << c;
}

TEST(SifraEndToEnd, TwoLogModesTwiceGiveIdenticalFilesThatAddUp) {
  const fs::path A = MakeWorkFolder("a"), B = MakeWorkFolder("b");
  std::string OutA, OutB;
  ASSERT_EQ(RunSifra(A, "logo.png 2", OutA), 255);
  ASSERT_EQ(RunSifra(B, "logo.png 2", OutB), 255);
  EXPECT_EQ(OutA, OutB);

  for (const char* Name :
       {"RbyL.bin", "GbyL.bin", "BbyL.bin", "LumOut_0.bin", "LumOut_1.bin", "LumOut_2.bin"}) {
    SCOPED_TRACE(Name);
    const std::string FileA = ReadFile(A / "output" / "BinData" / Name);
    EXPECT_EQ(FileA.size(), 8u + 8u * 72 * 96);
    EXPECT_TRUE(FileA == ReadFile(B / "output" / "BinData" / Name));
  }
  ExpectModesAddUp(A, 3, ExpectedInput(A, true));

  // The console, in order: ratio files, log-domain line, modes and sifts with their progress,
  // then the mode files.
  const std::string Expected[] = {
      "Writing ./output/BinData/BbyL.bin of size 72 x 96\n Decomposing in log domain \n"
      " ------------------------- Mode  1 of 2 -----------------------------\n"
      "\t\t  ------------------------- Sift  1 of 2\n"
      "\t\t\t Computing Weight Matrix \t\t 0\t\t\r",
      "\t\t\r\n\t\t  ------------------------- Sift  2 of 2\n",
      " ------------------------- Mode  2 of 2 -----------------------------\n",
      "\t\t\r\nWriting Mode 0 of  ->3\nWriting ./output/BinData/LumOut_0.bin of size 72 x 96\n"
      "Writing Mode 1 of  ->3\nWriting ./output/BinData/LumOut_1.bin of size 72 x 96\n"
      "Writing Mode 2 of  ->3\nWriting ./output/BinData/LumOut_2.bin of size 72 x 96\n"};
  std::size_t At = 0;
  for (const std::string& Piece : Expected) {
    const std::size_t Found = OutA.find(Piece, At);
    ASSERT_NE(Found, std::string::npos) << "missing, in order: " << Piece;
    At = Found + Piece.size();
  }
  EXPECT_EQ(At, OutA.size());
  // 6912 pixels: the progress line every 8 pixels, 864 times per fit, four fits.
  std::size_t Progress = 0;
  for (char Ch : OutA) Progress += Ch == '\r';
  EXPECT_EQ(Progress, 4u * 864);
  fs::remove_all(A);
  fs::remove_all(B);
}

TEST(SifraEndToEnd, LinearDomainAndNoModes) {
  const fs::path Dir = MakeWorkFolder("lin");
  std::string Out;
  ASSERT_EQ(RunSifra(Dir, "logo.png 1 Linear", Out), 255);
  EXPECT_EQ(Out.find("Decomposing in log domain"), std::string::npos);
  EXPECT_NE(Out.find("Writing Mode 1 of  ->2\n"), std::string::npos);
  ExpectModesAddUp(Dir, 2, ExpectedInput(Dir, false));

  // No mode: the only result is the input itself, bit for bit.
  fs::remove(ModeFile(Dir, 0));
  fs::remove(ModeFile(Dir, 1));
  ASSERT_EQ(RunSifra(Dir, "logo.png 0", Out), 255);
  EXPECT_EQ(Out.find("Mode  "), std::string::npos);
  EXPECT_NE(Out.find(" Decomposing in log domain \nWriting Mode 0 of  ->1\n"), std::string::npos);
  const Gridel Only(ModeFile(Dir, 0).string());
  const Gridel Input = ExpectedInput(Dir, true);
  ASSERT_EQ(Only.NRows(), 72);
  ASSERT_EQ(Only.NCols(), 96);
  for (int r = 0; r < 72; ++r)
    for (int c = 0; c < 96; ++c) ASSERT_EQ(Only(r, c), Input(r, c));
  EXPECT_FALSE(fs::exists(ModeFile(Dir, 1)));
  fs::remove_all(Dir);
}

// 64-bit FNV-1a of a file's bytes: enough to tell any changed bit of a grid file.
std::string Digest(const fs::path& P) {
  std::uint64_t H = 14695981039346656037ull;
  for (const unsigned char Byte : ReadFile(P)) {
    H ^= Byte;
    H *= 1099511628211ull;
  }
  std::ostringstream Hex;
  Hex << std::hex << std::setw(16) << std::setfill('0') << H;
  return Hex.str();
}

// Digests of the files this decomposition wrote when it was last checked by hand. The job is
// deterministic (fixed summation orders, no fused multiply-add, rand() never seeded), so any
// difference means a change of result: an optimisation that reorders a sum, a changed constant.
// Update the table only for an intended change of the decomposition, and say so in the commit.
TEST(SifraEndToEnd, FilesMatchTheStoredDigests) {
  const fs::path Dir = MakeWorkFolder("digests");
  std::string Out;
  ASSERT_EQ(RunSifra(Dir, "logo.png 2", Out), 255) << Out;
  const struct {
    const char* File;
    const char* Digest;
  } Expected[] = {
      {"RbyL.bin", "15711f6627385829"},     {"GbyL.bin", "a688a63f3c2a3eda"},
      {"BbyL.bin", "ba25f0962a2b2f83"},     {"LumOut_0.bin", "3c53c737acd47d09"},
      {"LumOut_1.bin", "6c0247bb95ef13f3"}, {"LumOut_2.bin", "4c4eb2579a0d99c2"},
  };
  for (const auto& E : Expected)
    EXPECT_EQ(Digest(Dir / "output" / "BinData" / E.File), E.Digest) << E.File;
  fs::remove_all(Dir);
}

}  // namespace
