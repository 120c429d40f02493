// The equalizer's variant of the grid: the same files, read silently when asked to.
#include <gtest/gtest.h>

#include "FileContents.h"
#include "Gridel.h"
#include "TempFolder.h"

namespace {

// Builds grids straight from files in a temporary folder: unreadable ones must leave stderr empty
// when opened silently, and a well-formed one must yield its header's shape and values.
TEST(GridEqVariant, ReadsSilently) {
  TempFolder Dir;
  const std::string Missing = Dir.File("LumOut_7.bin");
  const std::string Short = Dir.File("short.bin");
  // Announces 1 x 1, which needs 8 data bytes, but only 2 follow.
  WriteBytes(Short, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0});
  testing::internal::CaptureStderr();
  const Gridel A(Missing, Gridel::OpenReport::Silent);
  const Gridel B(Short, Gridel::OpenReport::Silent);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(A.NRows(), 0);
  EXPECT_EQ(B.NRows(), 0);
}

TEST(GridEqVariant, ReadsWhatTheDecomposerWrites) {
  TempFolder Dir;
  const std::string Path = Dir.File("g.bin");
  // Little-endian: counts 1 and 2, then 1.0 and -2.0.
  WriteBytes(Path, {1, 0, 0, 0, 2, 0, 0,    0,  //
                    0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0});
  const Gridel G(Path);
  ASSERT_EQ(G.NRows(), 1);
  ASSERT_EQ(G.NCols(), 2);
  EXPECT_EQ(G(0, 0), 1.0);
  EXPECT_EQ(G(0, 1), -2.0);
}

}  // namespace
