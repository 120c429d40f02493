// Helpers for the decomposer's tests: private working folders, small real pictures, digests of
// the files a decomposition writes.
#ifndef SIFRA_TEST_SUPPORT_H
#define SIFRA_TEST_SUPPORT_H

#include <Magick++.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>

#include "FileContents.h"
#include "TempFolder.h"

// A fresh working folder for one test (a TempFolder), removed at the end, with the decomposer's
// result folder output/BinData on demand.
class WorkFolder : public TempFolder {
 public:
  void MakeOutputFolder() const { std::filesystem::create_directories(Path() / "output/BinData"); }
  std::string BinData(const std::string& Name) const {
    return (Path() / "output/BinData" / Name).string();
  }
};

// Makes a 2 x 2 picture with the ImageMagick command line: black at (row 0, column 0), white at
// (0, 1), pure red at (1, 0), pure blue at (1, 1). Returns false when convert failed.
inline bool WriteFourColourPicture(const std::string& Path) {
  const std::string Command =
      "convert -size 2x2 xc:black -fill white -draw 'point 1,0' -fill red -draw 'point 0,1' "
      "-fill blue -draw 'point 1,1' '" +
      Path + "'";
  return std::system(Command.c_str()) == 0;
}

// Writes the 96 x 72 crop of the image library's logo: picture at (250, 150), the picture of
// the stored digests, as PNG.
inline void WriteLogoCrop(const std::string& Path) {
  static const bool Initialised = (Magick::InitializeMagick(nullptr), true);
  (void)Initialised;
  Magick::Image Logo("logo:");
  Logo.crop(Magick::Geometry(96, 72, 250, 150));
  Logo.page(Magick::Geometry(0, 0, 0, 0));
  Logo.write(Path);
}

// The luminance and ratios the decomposer forms for linear channels R, G, B (in this order).
struct PixelValues {
  double L, RbyL, GbyL, BbyL;
};
inline PixelValues ExpectedValues(double R, double G, double B) {
  const double L = 0.3 * R + 0.7 * G + 0.01 * B + 0.01;
  return {L, R / L, G / L, B / L};
}

// 64-bit FNV-1a of a file's bytes: enough to tell any changed bit of a grid file.
inline std::string Digest(const std::string& Path) {
  std::uint64_t H = 14695981039346656037ull;
  for (const unsigned char Byte : ReadFile(Path)) {
    H ^= Byte;
    H *= 1099511628211ull;
  }
  std::ostringstream Hex;
  Hex << std::hex << std::setw(16) << std::setfill('0') << H;
  return Hex.str();
}

// Digests of the files "Sifra logo.png 2" writes for the logo crop, as last checked by hand.
// The job is deterministic (fixed summation orders, no fused multiply-add, rand() never seeded,
// the same bits for every thread count), so any difference means a change of result: an
// optimisation that reorders a sum, a changed constant. Update the table only for an intended
// change of the decomposition, and say so in the commit.
struct StoredDigest {
  const char* File;
  const char* Digest;
};
inline const StoredDigest LogoCropDigests[] = {
    {"RbyL.bin", "15711f6627385829"},     {"GbyL.bin", "a688a63f3c2a3eda"},
    {"BbyL.bin", "ba25f0962a2b2f83"},     {"LumOut_0.bin", "3c53c737acd47d09"},
    {"LumOut_1.bin", "6c0247bb95ef13f3"}, {"LumOut_2.bin", "4c4eb2579a0d99c2"},
};

// Every file of the table in Folder has its stored digest.
inline void ExpectStoredDigests(const std::filesystem::path& Folder) {
  for (const StoredDigest& E : LogoCropDigests)
    EXPECT_EQ(Digest((Folder / E.File).string()), E.Digest) << E.File;
}

#endif  // SIFRA_TEST_SUPPORT_H
