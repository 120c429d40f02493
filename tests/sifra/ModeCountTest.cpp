// The mode count words that get a warning (they are read as before), and the counts refused.
#include <gtest/gtest.h>

#include "ModeCount.h"
#include "SifraWords.h"

namespace {

// The count ReadSifraWords takes from Word, as the warning must name it.
int CountReadFrom(const std::string& Word) {
  // The count is the third word, after the program's name and the picture. The pointer taken from
  // Word stays valid because Word outlives the call.
  const char* Argv[] = {"Sifra", "p.png", Word.c_str()};
  return ReadSifraWords(3, Argv).NumModes;
}

TEST(ModeCount, WordsThatAreNotWholeNumbersInRangeGetAWarning) {
  const struct {
    std::string Word;
    std::string Warning;  // after "the mode count \"<word>\" "
  } Cases[] = {
      {"abc", "is not a whole number; 1 mode is used"},
      {"3x", "is not a whole number; 3 modes are used"},
      {"2.5", "is not a whole number; 2 modes are used"},
      {"", "is not a whole number; 1 mode is used"},
      {"+", "is not a whole number; 1 mode is used"},
      {"0x10", "is not a whole number; 0 is used: no mode is extracted, only the residue"},
      {"-1", "is negative; -1 is used: no mode is extracted, only the residue"},
      {"-2147483648", "is negative; -2147483648 is used: no mode is extracted, only the residue"},
      {"99999999999", "is too large for a whole number here; 1 mode is used"},
      {"2147483648", "is too large for a whole number here; 1 mode is used"},
  };
  for (const auto& C : Cases) {
    // Used comes from the reader and not from the table, so the count taken and the count named in
    // the warning must agree: "3x" has to be read as 3 for "3 modes are used" to match.
    const int Used = CountReadFrom(C.Word);
    EXPECT_EQ(ModeCountWarning(C.Word, Used), "the mode count \"" + C.Word + "\" " + C.Warning)
        << C.Word;
  }
  // A plus sign and a blank on either side pass without a warning, and -0 is zero, not negative.
  // 2147483647 fits an int and gets no warning either, though ModeCountRefusal turns it down.
  for (const std::string Word : {"0", "1", "4", "+4", " 4", "4 ", "-0", "30", "2147483647"})
    EXPECT_EQ(ModeCountWarning(Word, CountReadFrom(Word)), "") << Word;
}

TEST(ModeCount, CountsWhoseWindowWouldOverflowAreRefused) {
  EXPECT_EQ(LargestModeCount, 30);
  // The refusal sets only an upper bound: zero and negative counts pass, and the boundary lies
  // between 30 and 31.
  for (const int Count : {-5, 0, 1, 29, 30}) EXPECT_EQ(ModeCountRefusal(Count), "") << Count;
  for (const int Count : {31, 32, 1000, 2147483647})
    EXPECT_EQ(ModeCountRefusal(Count),
              "the mode count " + std::to_string(Count) +
                  " is more than the window of a mode can hold (it doubles with every mode); the "
                  "largest accepted count is 30");
}

}  // namespace
