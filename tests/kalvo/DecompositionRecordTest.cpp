// The record beside the grid files, decomposition.txt, read the way the window reads it.
#include <gtest/gtest.h>

#include <fstream>

#include "DecompositionRecord.h"
#include "TempFolder.h"

namespace {

TEST(DecompositionRecord, KeysValuesSizeAndDomain) {
  TempFolder dir;
  // The stream is a temporary, destroyed at the end of this statement, so the text is flushed and
  // the file closed before the record is read below.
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
  // Blanks around the sign and at the line's ends are dropped, but those inside a value stay, as
  // in this file name.
  EXPECT_EQ(r->Get("picture"), "photos/my picture.jpg");
  EXPECT_EQ(r->Get("modes"), "6");
  EXPECT_EQ(r->Get("seconds"), "512.25");
  EXPECT_EQ(r->Get("absent"), "");
  ASSERT_TRUE(r->Size().has_value());
  // Width comes first in the pair, the reverse of the rows-then-columns order of the grids.
  EXPECT_EQ(*r->Size(), std::make_pair(4000, 3000));
  // The record says "Linear" with a capital, so the match does not depend on that letter's case.
  EXPECT_TRUE(r->LinearDomain());
  // Ten lines give eight values: the # line and the line without "=" add no entry and do not make
  // the read fail.
  EXPECT_EQ(r->values.size(), 8u);
}

// The orientation Sifra applied; a record from before it applied them says none, so 1.
TEST(DecompositionRecord, OrientationIsOneUnlessTheRecordSaysAnother) {
  // 9 and 0 lie just outside the valid range 1 to 8; they, a word and an absent key all fall back
  // to 1.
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
    // Stops the test here on a missing record, since the next line dereferences the optional.
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(r->Orientation(), c.orientation) << c.text;
  }
}

TEST(DecompositionRecord, LogDomainBadSizesAndNoRecord) {
  // Size needs both keys, each a whole positive number: "10px" is refused rather than read as 10.
  // The domain is judged apart from it, so the last record is linear yet has no size.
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
  // A folder without the file gives no record at all, unlike the cases above, where a record with
  // unusable values is still returned.
  TempFolder empty;
  EXPECT_FALSE(ReadDecompositionRecord(empty.Path().string()).has_value());
}

}  // namespace
