// The decomposition library's readers on a folder the decomposer writes today: the logo crop
// decomposed into two modes. Every grid file reads as a plane of the picture's size holding the
// file's doubles bottom row first, the record reads back with what the run did, and the unbroken
// run of mode files ends right after the residue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DecompositionLayout.h"
#include "DecompositionRecord.h"
#include "FileContents.h"
#include "GridFile.h"
#include "GridPlane.h"
#include "RunProgram.h"
#include "SifraTestSupport.h"

namespace {

TEST(SifraFolder, ReadsWhatTheDecomposerWrites) {
  WorkFolder Dir;
  WriteLogoCrop(Dir.File("logo.png"));
  const RunResult Run =
      RunIn(Dir.Path(), SIFRA_PROGRAM, {"-o", "out/", "-j", "2", "logo.png", "2"});
  ASSERT_EQ(Run.Status, 255) << Run.Err;

  // The equalizer's names, with the folder as the user gave it.
  const DecompositionLayout Layout((Dir.Path() / "out/").string());
  const auto Record = ReadDecompositionRecord(Layout.Folder());
  ASSERT_TRUE(Record.has_value());
  EXPECT_EQ(Record->Picture, "logo.png");
  EXPECT_EQ(Record->Size(), std::make_optional(std::make_pair(96, 72)));
  EXPECT_EQ(Record->Modes, 2);
  EXPECT_TRUE(Record->LogDomain);
  EXPECT_EQ(Record->Threads, 2);
  EXPECT_FALSE(Record->Version.empty());
  EXPECT_EQ(RecordText(*Record), ReadFile(Layout.RecordFile()));

  std::vector<std::string> Files;
  for (int c = 0; c < 3; ++c) Files.push_back(Layout.RatioFile(c));
  for (int k = 0; k <= Record->Modes; ++k) Files.push_back(Layout.ModeFile(k));
  for (const std::string& File : Files) {
    SCOPED_TRACE(File);
    GridFileReader In;
    ASSERT_EQ(In.Open(File, GridShapes::WithValues), GridFileState::Ready) << In.Reason();
    ASSERT_EQ(In.Rows(), 72);
    ASSERT_EQ(In.Cols(), 96);
    const GridPlane Plane = ReadGridPlane(In);
    ASSERT_EQ(Plane.State, PlaneState::Read);
    const std::vector<unsigned char> Raw = ReadBytes(File);
    ASSERT_EQ(Raw.size(), 8u + 8u * 72 * 96);
    for (int r = 0; r < 72; ++r)
      for (int c = 0; c < 96; ++c) {
        double V;
        std::memcpy(&V, Raw.data() + 8 + 8 * (r * 96 + c), sizeof V);
        ASSERT_EQ(Plane.Values[c + 96 * (71 - r)], static_cast<float>(V)) << r << ", " << c;
      }
  }
  GridFileReader After;
  EXPECT_EQ(After.Open(Layout.ModeFile(Record->Modes + 1)), GridFileState::CannotOpen);
}

}  // namespace
