// The names of a decomposition folder's files, and the key = value text of its record.
#include <gtest/gtest.h>

#include <string>

#include "DecompositionLayout.h"
#include "KeyValueText.h"

namespace {

// Compares exact strings in two independent tests. One runs a table of folder spellings through
// the layout's path methods, the other splits a single literal text and checks the number, key,
// value and sign flag of the resulting lines.
TEST(DecompositionLayout, Names) {
  // The equalizer's names keep the folder as given; the decomposer's avoid a doubled separator.
  const struct {
    std::string Folder;
    bool WithoutDoubled;
    std::string Ratio0, Ratio2, Mode12, Record;
  } cases[] = {
      {"./output/BinData", true, "./output/BinData/RbyL.bin", "./output/BinData/BbyL.bin",
       "./output/BinData/LumOut_12.bin", "./output/BinData/decomposition.txt"},
      {"out/", true, "out/RbyL.bin", "out/BbyL.bin", "out/LumOut_12.bin", "out/decomposition.txt"},
      {"out/", false, "out//RbyL.bin", "out//BbyL.bin", "out//LumOut_12.bin",
       "out//decomposition.txt"},
      {".", false, "./RbyL.bin", "./BbyL.bin", "./LumOut_12.bin", "./decomposition.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    // For "out/" the two ways of building differ: "out/RbyL.bin" from the first, "out//RbyL.bin"
    // from the second, which adds its slash regardless.
    const DecompositionLayout l = c.WithoutDoubled
                                      ? DecompositionLayout::WithoutDoubledSeparator(c.Folder)
                                      : DecompositionLayout(c.Folder);
    EXPECT_EQ(l.RatioFile(0), c.Ratio0);
    EXPECT_EQ(l.RatioFile(2), c.Ratio2);
    EXPECT_EQ(l.ModeFile(12), c.Mode12);
    EXPECT_EQ(l.RecordFile(), c.Record);
  }
  EXPECT_STREQ(RatioFileName(1), "GbyL.bin");
  EXPECT_EQ(ModeFileName(0), "LumOut_0.bin");
}

TEST(KeyValueText, LinesCommentsAndNumbers) {
  const auto lines = KeyValueLines(
      "# comment\n\n  key =  value with spaces \r\n\t# indented comment\nno sign here\n"
      "a=b=c\n = empty key\nlast =\n");
  // Eight lines go in; the two comments and the blank one give no entry. A wrong count must stop
  // the test, since the indexing below relies on it.
  ASSERT_EQ(lines.size(), 5u);
  // Numbers start at 1 and count skipped lines too.
  EXPECT_EQ(lines[0].Number, 3);
  EXPECT_EQ(lines[0].Key, "key");
  EXPECT_EQ(lines[0].Value, "value with spaces");
  // Without a sign the whole line becomes the key.
  EXPECT_FALSE(lines[1].HasSign);
  EXPECT_EQ(lines[1].Key, "no sign here");
  EXPECT_EQ(lines[1].Number, 5);
  EXPECT_EQ(lines[2].Key, "a");
  EXPECT_EQ(lines[2].Value, "b=c");  // the first sign splits
  EXPECT_EQ(lines[3].Key, "");
  EXPECT_EQ(lines[3].Value, "empty key");
  EXPECT_TRUE(lines[4].HasSign);
  EXPECT_EQ(lines[4].Value, "");
}

}  // namespace
