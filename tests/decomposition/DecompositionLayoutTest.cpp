// The names of a decomposition folder's files, and the key = value text of its record.
#include <gtest/gtest.h>

#include <string>

#include "DecompositionLayout.h"
#include "KeyValueText.h"

namespace {

TEST(DecompositionLayout, Names) {
  // The equalizer's names keep the folder as given; the decomposer's avoid a doubled separator.
  const struct {
    std::string Folder;
    bool WithoutDoubled;
    std::string Ratio0, Ratio2, Mode12, Record;
  } Cases[] = {
      {"./output/BinData", true, "./output/BinData/RbyL.bin", "./output/BinData/BbyL.bin",
       "./output/BinData/LumOut_12.bin", "./output/BinData/decomposition.txt"},
      {"out/", true, "out/RbyL.bin", "out/BbyL.bin", "out/LumOut_12.bin", "out/decomposition.txt"},
      {"out/", false, "out//RbyL.bin", "out//BbyL.bin", "out//LumOut_12.bin",
       "out//decomposition.txt"},
      {".", false, "./RbyL.bin", "./BbyL.bin", "./LumOut_12.bin", "./decomposition.txt"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Folder);
    const DecompositionLayout L = C.WithoutDoubled
                                      ? DecompositionLayout::WithoutDoubledSeparator(C.Folder)
                                      : DecompositionLayout(C.Folder);
    EXPECT_EQ(L.RatioFile(0), C.Ratio0);
    EXPECT_EQ(L.RatioFile(2), C.Ratio2);
    EXPECT_EQ(L.ModeFile(12), C.Mode12);
    EXPECT_EQ(L.RecordFile(), C.Record);
  }
  EXPECT_STREQ(RatioFileName(1), "GbyL.bin");
  EXPECT_EQ(ModeFileName(0), "LumOut_0.bin");
}

TEST(KeyValueText, LinesCommentsAndNumbers) {
  const auto Lines = KeyValueLines(
      "# comment\n\n  key =  value with spaces \r\n\t# indented comment\nno sign here\n"
      "a=b=c\n = empty key\nlast =\n");
  ASSERT_EQ(Lines.size(), 5u);
  EXPECT_EQ(Lines[0].Number, 3);
  EXPECT_EQ(Lines[0].Key, "key");
  EXPECT_EQ(Lines[0].Value, "value with spaces");
  EXPECT_FALSE(Lines[1].HasSign);
  EXPECT_EQ(Lines[1].Key, "no sign here");
  EXPECT_EQ(Lines[1].Number, 5);
  EXPECT_EQ(Lines[2].Key, "a");
  EXPECT_EQ(Lines[2].Value, "b=c");  // the first sign splits
  EXPECT_EQ(Lines[3].Key, "");
  EXPECT_EQ(Lines[3].Value, "empty key");
  EXPECT_TRUE(Lines[4].HasSign);
  EXPECT_EQ(Lines[4].Value, "");
}

}  // namespace
