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
  WorkFolder dir;
  WriteLogoCrop(dir.File("logo.png"));
  const RunResult run =
      RunIn(dir.Path(), SIFRA_PROGRAM, {"-o", "out/", "-j", "2", "logo.png", "2"});
  ASSERT_EQ(run.Status, 255) << run.Err;

  // The equalizer's names, with the folder as the user gave it.
  const DecompositionLayout layout((dir.Path() / "out/").string());
  const auto record = ReadDecompositionRecord(layout.Folder());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->Picture, "logo.png");
  EXPECT_EQ(record->Size(), std::make_optional(std::make_pair(96, 72)));
  EXPECT_EQ(record->Modes, 2);
  EXPECT_TRUE(record->LogDomain);
  EXPECT_EQ(record->Threads, 2);
  EXPECT_FALSE(record->Version.empty());
  EXPECT_EQ(RecordText(*record), ReadFile(layout.RecordFile()));

  std::vector<std::string> files;
  for (int c = 0; c < 3; ++c) files.push_back(layout.RatioFile(c));
  for (int k = 0; k <= record->Modes; ++k) files.push_back(layout.ModeFile(k));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    GridFileReader in;
    ASSERT_EQ(in.Open(file, GridShapes::WithValues), GridFileState::Ready) << in.Reason();
    ASSERT_EQ(in.Rows(), 72);
    ASSERT_EQ(in.Cols(), 96);
    const GridPlane plane = ReadGridPlane(in);
    ASSERT_EQ(plane.State, PlaneState::Read);
    const std::vector<unsigned char> raw = ReadBytes(file);
    ASSERT_EQ(raw.size(), 8u + 8u * 72 * 96);
    for (int r = 0; r < 72; ++r)
      for (int c = 0; c < 96; ++c) {
        double v;
        std::memcpy(&v, raw.data() + 8 + 8 * (r * 96 + c), sizeof v);
        ASSERT_EQ(plane.Values[c + 96 * (71 - r)], static_cast<float>(v)) << r << ", " << c;
      }
  }
  GridFileReader after;
  EXPECT_EQ(after.Open(layout.ModeFile(record->Modes + 1)), GridFileState::CannotOpen);
}

}  // namespace
