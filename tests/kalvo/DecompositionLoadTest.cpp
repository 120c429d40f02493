// The headless decomposition reader: the same floats, in the same display order, as the
// window's Gridel + getData; the unbroken run of modes; each refusal with the file and reason;
// and the same arrays whatever the number of reading threads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "DecompositionLoad.h"
#include "GridChecks.h"
#include "Gridel.h"
#include "TempFolder.h"
#include "WindowGrids.h"

namespace {

// Values in [low, 2]; colour ratios are never negative (the loaders refuse them).
Gridel Noise(int rows, int cols, unsigned seed, double low = -2.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(low, 2.0);
  Gridel g(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) g(r, c) = d(gen) * (c == 1 ? 1e-40 : 1.0);  // some to denormal
  return g;
}

bool SameFloats(const float* a, const float* b, std::size_t n) {
  return std::memcmp(a, b, n * sizeof(float)) == 0;
}

class DecompositionLoadTest : public ::testing::Test {
 protected:
  void Write(int modes, int rows = 5, int cols = 7) {
    for (const char* n : {"RbyL.bin", "GbyL.bin", "BbyL.bin"})
      ASSERT_TRUE(Noise(rows, cols, seed_++, 0.0).BinaryWrite(dir_.File(n)));
    for (int k = 0; k < modes; ++k) ASSERT_TRUE(Noise(rows, cols, seed_++).BinaryWrite(Mode(k)));
  }
  std::string Mode(int k) { return dir_.File("LumOut_" + std::to_string(k) + ".bin"); }
  std::string Message(const std::string& folder) {
    try {
      LoadDecomposition(folder);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "loaded";
  }
  TempFolder dir_;
  unsigned seed_ = 1;
};

TEST_F(DecompositionLoadTest, TheValuesAreThoseOfTheWindowsLoading) {
  Write(3);
  const std::string folder = dir_.Path().string();
  const LoadedDecomposition one = LoadDecomposition(folder, 1);
  ASSERT_EQ(one.rows, 5);
  ASSERT_EQ(one.cols, 7);
  ASSERT_EQ(one.modes.size(), 3u);
  const char* ratios[] = {"RbyL.bin", "GbyL.bin", "BbyL.bin"};
  for (int c = 0; c < 3; ++c)
    EXPECT_TRUE(SameFloats(one.ratios[c].get(), getData(Gridel(dir_.File(ratios[c]))).get(), 35));
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(SameFloats(one.modes[k].get(), getData(Gridel(Mode(k))).get(), 35)) << k;
  for (unsigned threads : {2u, 3u, 8u}) {
    const LoadedDecomposition d = LoadDecomposition(folder, threads);
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(SameFloats(one.modes[k].get(), d.modes[k].get(), 35)) << threads;
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(SameFloats(one.ratios[c].get(), d.ratios[c].get(), 35)) << threads;
  }
  const RecomposeInput in = one.Input();
  EXPECT_EQ(in.n, 35u);
  EXPECT_EQ(in.modes[2], one.modes[2].get());
}

TEST_F(DecompositionLoadTest, BlocksOfRowsAreJoinedInDisplayOrder) {
  // The reader takes a file in blocks of rows: several rows a block with a shorter last block,
  // and rows longer than a block.
  for (const auto& shape : {std::make_pair(100, 1000), std::make_pair(9, 40000)}) {
    const Gridel g = Noise(shape.first, shape.second, 7);
    ASSERT_TRUE(g.BinaryWrite(dir_.File("wide.bin")));
    int rows = 0, cols = 0;
    const auto got = ReadGridDisplayOrder(dir_.File("wide.bin"), rows, cols);
    EXPECT_EQ(rows, shape.first);
    EXPECT_EQ(cols, shape.second);
    EXPECT_TRUE(SameFloats(got.get(), getData(g).get(), std::size_t(rows) * cols));
  }
}

// A damaged mode file or a gap never ends the modes early: both loaders refuse the folder with
// the same message, naming the file; with a record, its count decides which files are the modes.
TEST_F(DecompositionLoadTest, DamagedOrMissingModeFilesAreRefusedByBothLoaders) {
  const std::string f = dir_.Path().string();
  const auto windowMessage = [&] {
    testing::internal::CaptureStdout();
    std::string m = "loaded";
    try {
      ReadWindowGrids(f);
    } catch (const std::runtime_error& e) {
      m = e.what();
    }
    testing::internal::GetCapturedStdout();
    return m;
  };
  Write(4);
  std::filesystem::remove(Mode(2));
  const std::string gap = "mode file " + Mode(3) +
                          " does not belong to the decomposition: " + Mode(2) +
                          " is missing before it";
  EXPECT_EQ(Message(f), gap);
  EXPECT_EQ(windowMessage(), gap);
  std::filesystem::resize_file(Mode(1), 20);  // shorter than its header says
  const std::string cut =
      "cannot read mode file " + Mode(1) + ": 20 bytes where a 5 x 7 grid takes 288";
  EXPECT_EQ(Message(f), cut);
  EXPECT_EQ(windowMessage(), cut);
  std::filesystem::remove(Mode(3));
  std::filesystem::remove(Mode(1));
  std::ofstream(dir_.File("decomposition.txt")) << "picture = p.png\nmodes = 1\n";
  const std::string few = "mode file " + Mode(1) + " is missing: " + f +
                          "/decomposition.txt says modes = 1, so the mode files are LumOut_0.bin "
                          "to LumOut_1.bin";
  EXPECT_EQ(Message(f), few);
  EXPECT_EQ(windowMessage(), few);
  std::ofstream(dir_.File("decomposition.txt")) << "picture = p.png\nmodes = 0\n";
  EXPECT_EQ(LoadDecomposition(f).modes.size(), 1u);
  EXPECT_EQ(windowMessage(), "loaded");
}

TEST_F(DecompositionLoadTest, AFolderThatHoldsNoDecompositionIsRefused) {
  const std::string f = dir_.Path().string();
  EXPECT_EQ(Message(f + "/nowhere"),
            "cannot read decomposition folder " + f + "/nowhere: No such file or directory");
  Write(2);
  EXPECT_EQ(Message(f + "/RbyL.bin"),
            "cannot read decomposition folder " + f + "/RbyL.bin: not a folder");
  std::filesystem::remove(dir_.File("GbyL.bin"));
  EXPECT_EQ(Message(f), "cannot read grid file " + f + "/GbyL.bin: No such file or directory");
  ASSERT_TRUE(Noise(5, 8, 3).BinaryWrite(dir_.File("GbyL.bin")));
  EXPECT_EQ(Message(f), f + "/GbyL.bin is 5 x 8 but " + f +
                            "/RbyL.bin is 5 x 7 (rows x columns): incompatible sizes");
  ASSERT_TRUE(Noise(5, 7, 3).BinaryWrite(dir_.File("GbyL.bin")));
  std::ofstream(dir_.File("BbyL.bin"), std::ios::trunc) << "abc";
  EXPECT_EQ(Message(f), "cannot read grid file " + f + "/BbyL.bin: shorter than its 8-byte header");
  std::filesystem::resize_file(dir_.File("BbyL.bin"), 0);
  EXPECT_EQ(Message(f), "cannot read grid file " + f + "/BbyL.bin: empty file");
  ASSERT_TRUE(Noise(5, 7, 4).BinaryWrite(dir_.File("BbyL.bin")));
  ASSERT_TRUE(Noise(4, 7, 5).BinaryWrite(Mode(1)));
  EXPECT_EQ(Message(f), Mode(1) + " is 4 x 7 but " + f +
                            "/RbyL.bin is 5 x 7 (rows x columns): incompatible sizes");
  std::filesystem::remove(Mode(1));
  std::filesystem::remove(Mode(0));
  EXPECT_EQ(Message(f),
            "cannot read decomposition folder " + f + ": no mode file " + f + "/LumOut_0.bin");
}

// A grid file that announces rows but no columns is a grid (three empty rows read back as three
// empty rows) but not a picture plane: the headless reader always refused it, and the window,
// which used to take its row count as the picture's height, now reads it as the missing file it
// stands for, so both loaders apply the same, stricter rule.
TEST_F(DecompositionLoadTest, AGridWithoutValuesIsNoPlaneForEitherLoader) {
  const std::string f = dir_.Path().string();
  Write(1);
  ASSERT_TRUE(Gridel(3, 0).BinaryWrite(dir_.File("RbyL.bin")));
  EXPECT_EQ(Gridel(dir_.File("RbyL.bin")).NRows(), 3);
  EXPECT_EQ(Message(f), "cannot read grid file " + f + "/RbyL.bin: no values");

  testing::internal::CaptureStdout();
  std::string detail;
  try {
    ReadWindowGrids(f);
  } catch (const GridSizeMismatch& e) {
    detail = e.Detail();
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(detail, f + "/RbyL.bin is 0 x 0 (missing, or not a grid file) but " + f +
                        "/GbyL.bin is 5 x 7 (rows x columns).");

  // With every ratio grid without values and no mode file the window opens on no picture and no
  // mode, as for a folder without grid files; a mode file without values is refused.
  ASSERT_TRUE(Gridel(3, 0).BinaryWrite(dir_.File("GbyL.bin")));
  ASSERT_TRUE(Gridel(3, 0).BinaryWrite(dir_.File("BbyL.bin")));
  std::filesystem::remove(Mode(0));
  testing::internal::CaptureStdout();
  const WindowGrids grids = ReadWindowGrids(f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Reading images.\nReading " + f + "/LumOut_0.bin\n");
  EXPECT_EQ(grids.rows, 0);
  EXPECT_EQ(grids.cols, 0);
  EXPECT_TRUE(grids.modes.empty());
  ASSERT_TRUE(Gridel(3, 0).BinaryWrite(Mode(0)));
  testing::internal::CaptureStdout();
  EXPECT_THROW(ReadWindowGrids(f), std::runtime_error);
  testing::internal::GetCapturedStdout();
}

}  // namespace
