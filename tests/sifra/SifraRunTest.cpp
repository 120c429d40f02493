// The Sifra program end to end, each run in its own working folder: the ratio grids of known
// colours, the mode files of a logo crop (their sum, the console, reproducibility, the stored
// digests), stale files of earlier runs, and the runs that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Gridel.h"
#include "ImageReading.h"
#include "RunProgram.h"
#include "SifraTestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string Sifra = SIFRA_PROGRAM;
const char* const RatioFiles[] = {"RbyL.bin", "GbyL.bin", "BbyL.bin"};

std::string WritingLines(int Rows, int Cols) {
  std::string Lines;
  for (const char* F : RatioFiles)
    Lines += "Writing ./output/BinData/" + std::string(F) + " of size " + std::to_string(Rows) +
             " x " + std::to_string(Cols) + "\n";
  return Lines;
}

bool FolderIsEmpty(const std::filesystem::path& P) { return std::filesystem::is_empty(P); }

class SifraRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
};

TEST_F(SifraRun, WritesTheRatioGridsOfPureColours) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  ASSERT_TRUE(WriteFourColourPicture(Dir.File("four colours.png")));
  const RunResult R = RunIn(Dir.Path(), Sifra, {"four colours.png", "2", "Linear"});
  EXPECT_EQ(R.Status, 255);
  // The ratio grids come first; the decomposition run's lines follow.
  EXPECT_EQ(R.Out.rfind(WritingLines(2, 2), 0), 0u) << R.Out;
  EXPECT_EQ(R.Err, "");

  const Gridel RbyL(Dir.BinData("RbyL.bin")), GbyL(Dir.BinData("GbyL.bin")),
      BbyL(Dir.BinData("BbyL.bin"));
  const struct {
    int Row, Col;
    double R, G, B;
  } Pixels[] = {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 1}, {1, 0, 1, 0, 0}, {1, 1, 0, 0, 1}};
  for (const Gridel* G : {&RbyL, &GbyL, &BbyL}) {
    ASSERT_EQ(G->NRows(), 2);
    ASSERT_EQ(G->NCols(), 2);
  }
  for (const auto& P : Pixels) {
    const PixelValues E = ExpectedValues(P.R, P.G, P.B);
    EXPECT_EQ(RbyL(P.Row, P.Col), E.RbyL) << P.Row << "," << P.Col;
    EXPECT_EQ(GbyL(P.Row, P.Col), E.GbyL) << P.Row << "," << P.Col;
    EXPECT_EQ(BbyL(P.Row, P.Col), E.BbyL) << P.Row << "," << P.Col;
  }
  EXPECT_DOUBLE_EQ(RbyL(1, 0), 1 / 0.31);
  EXPECT_DOUBLE_EQ(BbyL(1, 1), 50.0);
}

TEST_F(SifraRun, LogoGivesGridsOf480RowsBy640Columns) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  // No mode: the preparation stage is what is looked at here, not the sifting.
  const RunResult R = RunIn(Dir.Path(), Sifra, {"logo:", "0"});
  EXPECT_EQ(R.Status, 255);
  EXPECT_EQ(R.Out.rfind(WritingLines(480, 640), 0), 0u) << R.Out;
  for (const char* F : RatioFiles)
    EXPECT_EQ(std::filesystem::file_size(Dir.BinData(F)), 8u + 8u * 480u * 640u) << F;
}

// A run with fewer modes than the last one in the same folder: the equalizer refuses mode files
// beyond the record's count, so the older files beyond this run's residue must go, after a gap
// too.
TEST_F(SifraRun, ModeFilesOfAnEarlierLongerRunAreRemoved) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  ASSERT_TRUE(WriteFourColourPicture(Dir.File("p.png")));
  Gridel Old(1, 1);
  Old(0, 0) = 42.0;
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(Old.BinaryWrite(Dir.BinData("LumOut_" + std::to_string(i) + ".bin")));
  ASSERT_TRUE(Old.BinaryWrite(Dir.BinData("LumOut_7.bin")));  // after a gap

  const RunResult R = RunIn(Dir.Path(), Sifra, {"p.png", "0"});
  EXPECT_EQ(R.Status, 255);
  EXPECT_EQ(R.Err, "");
  EXPECT_NE(R.Out.find("Removing ./output/BinData/LumOut_1.bin, left by an earlier run\n"),
            std::string::npos)
      << R.Out;
  EXPECT_EQ(Gridel(Dir.BinData("LumOut_0.bin")).NRows(), 2);  // this run's residue
  for (int i = 1; i < 5; ++i)
    EXPECT_FALSE(std::filesystem::exists(Dir.BinData("LumOut_" + std::to_string(i) + ".bin"))) << i;
  EXPECT_FALSE(std::filesystem::exists(Dir.BinData("LumOut_7.bin")));
  EXPECT_NE(R.Out.find("Removing ./output/BinData/LumOut_4.bin, left by an earlier run\n"
                       "Removing ./output/BinData/LumOut_7.bin, left by an earlier run\n"),
            std::string::npos)
      << R.Out;
}

TEST_F(SifraRun, AStaleModeFileThatCannotBeRemovedEndsWithStatus1) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  ASSERT_TRUE(WriteFourColourPicture(Dir.File("p.png")));
  // A folder that is not empty cannot be removed like a file.
  std::filesystem::create_directories(Dir.BinData("LumOut_1.bin") + "/inside");

  std::ofstream(Dir.BinData("decomposition.txt")) << "picture = earlier.png\n";

  const RunResult R = RunIn(Dir.Path(), Sifra, {"p.png", "0"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Err,
            "Cannot remove ./output/BinData/LumOut_1.bin: the equalizer would take it for a mode "
            "of this decomposition. Remove it by hand.\n");
  // The failed run took back the ratio grids and the residue it wrote, and left the folder as it
  // was, the earlier record included.
  std::vector<std::string> Left;
  for (const auto& E : fs::directory_iterator(Dir.Path() / "output/BinData"))
    Left.push_back(E.path().filename().string());
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, (std::vector<std::string>{"LumOut_1.bin", "decomposition.txt"}));
  EXPECT_EQ(ReadFile(Dir.BinData("decomposition.txt")), "picture = earlier.png\n");
}

// The decomposition input the job should have formed from logo.png.
Gridel ExpectedInput(const fs::path& Dir, bool Log) {
  Magick::InitializeMagick(nullptr);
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

// A working folder with output/BinData and the logo crop as logo.png.
void MakeLogoFolder(const WorkFolder& Dir) {
  Dir.MakeOutputFolder();
  WriteLogoCrop(Dir.File("logo.png"));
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

TEST_F(SifraRun, TwoLogModesTwiceGiveIdenticalFilesThatAddUp) {
  WorkFolder DirA, DirB;
  MakeLogoFolder(DirA);
  MakeLogoFolder(DirB);
  const fs::path &A = DirA.Path(), &B = DirB.Path();
  const RunResult RunA = RunIn(A, Sifra, {"logo.png", "2"});
  const RunResult RunB = RunIn(B, Sifra, {"logo.png", "2"});
  ASSERT_EQ(RunA.Status, 255);
  ASSERT_EQ(RunB.Status, 255);
  const std::string& OutA = RunA.Out;
  EXPECT_EQ(OutA, RunB.Out);
  EXPECT_EQ(RunA.Err, "");

  for (const char* Name :
       {"RbyL.bin", "GbyL.bin", "BbyL.bin", "LumOut_0.bin", "LumOut_1.bin", "LumOut_2.bin"}) {
    SCOPED_TRACE(Name);
    const std::string FileA = DirA.BinData(Name);
    EXPECT_EQ(fs::file_size(FileA), 8u + 8u * 72 * 96);
    EXPECT_TRUE(ReadFile(FileA) == ReadFile(DirB.BinData(Name)));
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
}

TEST_F(SifraRun, LinearDomainAndNoModes) {
  WorkFolder Folder;
  MakeLogoFolder(Folder);
  const fs::path& Dir = Folder.Path();
  RunResult R = RunIn(Dir, Sifra, {"logo.png", "1", "Linear"});
  ASSERT_EQ(R.Status, 255);
  std::string Out = R.Out;
  EXPECT_EQ(Out.find("Decomposing in log domain"), std::string::npos);
  EXPECT_NE(Out.find("Writing Mode 1 of  ->2\n"), std::string::npos);
  ExpectModesAddUp(Dir, 2, ExpectedInput(Dir, false));

  // No mode: the only result is the input itself, bit for bit.
  fs::remove(ModeFile(Dir, 0));
  fs::remove(ModeFile(Dir, 1));
  R = RunIn(Dir, Sifra, {"logo.png", "0"});
  ASSERT_EQ(R.Status, 255);
  Out = R.Out;
  EXPECT_EQ(Out.find("Mode  "), std::string::npos);
  EXPECT_NE(Out.find(" Decomposing in log domain \nWriting Mode 0 of  ->1\n"), std::string::npos);
  const Gridel Only(ModeFile(Dir, 0).string());
  const Gridel Input = ExpectedInput(Dir, true);
  ASSERT_EQ(Only.NRows(), 72);
  ASSERT_EQ(Only.NCols(), 96);
  for (int r = 0; r < 72; ++r)
    for (int c = 0; c < 96; ++c) ASSERT_EQ(Only(r, c), Input(r, c));
  EXPECT_FALSE(fs::exists(ModeFile(Dir, 1)));
}

// The table of stored digests is in SifraTestSupport.h, shared with the thread-count runs.
TEST_F(SifraRun, FilesMatchTheStoredDigests) {
  WorkFolder Dir;
  MakeLogoFolder(Dir);
  const RunResult R = RunIn(Dir.Path(), Sifra, {"logo.png", "2"});
  ASSERT_EQ(R.Status, 255) << R.Out;
  ExpectStoredDigests(Dir.Path() / "output/BinData");
}

TEST_F(SifraRun, UnreadablePictureEndsWithStatus1AndWritesNothing) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  std::ofstream(Dir.File("notes.txt")) << "plain text\n";
  // No word at all is a refused command line (SifraOptions); an empty word is a name to read.
  const std::vector<std::vector<std::string>> Runs = {
      {"missing.png"}, {"notes.txt", "2"}, {"", "1", "Linear"}};
  for (const auto& Args : Runs) {
    const std::string Name = Args.empty() ? "" : Args[0];
    SCOPED_TRACE("picture [" + Name + "]");
    const RunResult R = RunIn(Dir.Path(), Sifra, Args);
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "Error loading " + Name + "\n");
    EXPECT_EQ(R.Err.rfind("Cannot read the picture \"" + Name + "\": ", 0), 0u) << R.Err;
    EXPECT_TRUE(FolderIsEmpty(Dir.Path() / "output/BinData"));
  }
}

TEST_F(SifraRun, MissingOutputFolderEndsWithStatus1) {
  WorkFolder Dir;
  ASSERT_TRUE(WriteFourColourPicture(Dir.File("four.png")));
  const RunResult R = RunIn(Dir.Path(), Sifra, {"four.png"});
  EXPECT_EQ(R.Status, 1);
  // The first write fails and nothing further is attempted.
  EXPECT_EQ(R.Out, "Writing ./output/BinData/RbyL.bin of size 2 x 2\n");
  EXPECT_EQ(R.Err,
            "Cannot write ./output/BinData/RbyL.bin: No such file or directory. Create the folder "
            "./output/BinData in the working folder (Sifra creates no "
            "folder) and make sure it is writable.\n");
  EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "output"));
}

}  // namespace
