// The record beside the grid files, decomposition.txt: written, read back, and read the way the
// equalizer reads it (older records and records in other hands).
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "DecompositionRecord.h"
#include "TempFolder.h"

namespace {

TEST(DecompositionRecord, KeysValuesSizeAndDomain) {
  TempFolder dir;
  std::ofstream(dir.File("decomposition.txt")) << "# written last by the decomposer\n"
                                               << "picture = photos/my picture.jpg\n"
                                               << "width=4000\n"
                                               << "  height =   3000  \n"
                                               << "modes = 6\n"
                                               << "domain = Linear\n"
                                               << "a line without the sign\n"
                                               << "threads = 8\nseconds = 512.25\nversion = 1.2\n";
  const auto r = ReadDecompositionRecord(dir.Path().string());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Get("picture"), "photos/my picture.jpg");
  EXPECT_EQ(r->Get("modes"), "6");
  EXPECT_EQ(r->Get("seconds"), "512.25");
  EXPECT_EQ(r->Get("absent"), "");
  ASSERT_TRUE(r->Size().has_value());
  EXPECT_EQ(*r->Size(), std::make_pair(4000, 3000));
  EXPECT_TRUE(r->LinearDomain());
  EXPECT_EQ(r->Values.size(), 8u);
}

// The orientation Sifra applied; a record from before it applied them says none, so 1.
TEST(DecompositionRecord, OrientationIsOneUnlessTheRecordSaysAnother) {
  const struct {
    const char* text;
    int orientation;
  } cases[] = {
      {"orientation = 6\n", 6}, {"orientation = 8\n", 8}, {"version = 1.1.0\n", 1},
      {"orientation = 9\n", 1}, {"orientation = 0\n", 1}, {"orientation = six\n", 1},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    std::ofstream(dir.File("decomposition.txt")) << c.text;
    const auto r = ReadDecompositionRecord(dir.Path().string());
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(r->Orientation, c.orientation) << c.text;
  }
}

TEST(DecompositionRecord, LogDomainBadSizesAndNoRecord) {
  const struct {
    const char* text;
    bool linear, sized;
  } cases[] = {
      {"domain = log\nwidth = 10\nheight = 20\n", false, true},
      {"width = 10\n", false, false},
      {"width = -10\nheight = 20\n", false, false},
      {"width = 10px\nheight = 20\n", false, false},
      {"domain = linear\nwidth = 0\nheight = 20\n", true, false},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    std::ofstream(dir.File("decomposition.txt")) << c.text;
    const auto r = ReadDecompositionRecord(dir.Path().string());
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(r->LinearDomain(), c.linear) << c.text;
    EXPECT_EQ(r->Size().has_value(), c.sized) << c.text;
  }
  TempFolder empty;
  EXPECT_FALSE(ReadDecompositionRecord(empty.Path().string()).has_value());
}

// The text the decomposer writes, byte for byte, and every field read back from it.
TEST(DecompositionRecord, WrittenAndReadBack) {
  DecompositionRecord w;
  w.Picture = "photos/my picture.jpg";
  w.Width = 4000;
  w.Height = 3000;
  w.Modes = 4;
  w.LogDomain = false;
  w.Threads = 8;
  w.Seconds = 312.4178;
  w.Version = "1.1.0";
  w.Orientation = 6;
  const std::string text = RecordText(w);
  EXPECT_EQ(text,
            "picture = photos/my picture.jpg\nwidth = 4000\nheight = 3000\nmodes = 4\n"
            "domain = linear\nthreads = 8\nseconds = 312.418\nversion = 1.1.0\n"
            "orientation = 6\n");
  const DecompositionRecord r = ParseRecordText(text);
  EXPECT_EQ(r.Picture, w.Picture);
  EXPECT_EQ(r.Size(), std::make_optional(std::make_pair(4000, 3000)));
  EXPECT_EQ(r.Modes, 4);
  EXPECT_TRUE(r.LinearDomain());
  EXPECT_EQ(r.Threads, 8);
  EXPECT_EQ(r.Seconds, 312.418);
  EXPECT_EQ(r.Version, "1.1.0");
  EXPECT_EQ(r.Orientation, 6);
  EXPECT_EQ(RecordText(r), text);
}

// A record without some keys (an older one), or with keys this reader does not know (a newer
// one): the missing fields keep their defaults, the unknown keys are kept and change nothing.
TEST(DecompositionRecord, OlderAndNewerRecords) {
  const DecompositionRecord old = ParseRecordText("picture = a.png\nmodes = 2\n");
  EXPECT_EQ(old.Picture, "a.png");
  EXPECT_EQ(old.Modes, 2);
  EXPECT_FALSE(old.Size().has_value());
  EXPECT_TRUE(old.LogDomain);
  EXPECT_EQ(old.Threads, 1);
  EXPECT_EQ(old.Seconds, 0.0);
  EXPECT_EQ(old.Version, "");

  const DecompositionRecord newer =
      ParseRecordText("modes = 3\norientation = 6\nthreads = many\nseconds = soon\n");
  EXPECT_EQ(newer.Modes, 3);
  EXPECT_EQ(newer.Get("orientation"), "6");
  EXPECT_EQ(newer.Threads, 1);
  EXPECT_EQ(newer.Seconds, 0.0);
}

}  // namespace
