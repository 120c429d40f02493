// Pattro's value reading: which values exist by the argument count, names taken whole, and
// numbers refused unless the whole argument is one.
#include <gtest/gtest.h>

#include "PattroArgs.h"

// Feeds the value readers hand-made argument lists and checks the value, the returned flag and the
// message. The readers take the argument count apart from the list, so a test can make a value
// absent without shortening the list. Each variable is preset, which shows whether a reader
// touched it.
TEST(PattroArgsTest, ValuesExistByArgumentCountAndNamesStayWhole) {
  const char* argv[] = {"Pattro", "first word", "my photo.png", "3", "out file.png"};
  // The program name is dropped, so value k is argv[k + 1].
  const PattroArgs args = CollectArgs(5, argv);
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "first word");

  struct Case {
    int argc;
    std::string name1, name3;
  };
  // Value k exists only when argc > k + 1; a missing one keeps its default ("-").
  for (const Case& c : {Case{5, "my photo.png", "out file.png"}, Case{4, "my photo.png", "-"},
                        Case{3, "my photo.png", "-"}, Case{2, "-", "-"}, Case{1, "-", "-"}}) {
    std::string n1 = "-", n3 = "-";
    ReadName(c.argc, args, 1, n1);
    ReadName(c.argc, args, 3, n3);
    EXPECT_EQ(n1, c.name1) << "argc " << c.argc;
    EXPECT_EQ(n3, c.name3) << "argc " << c.argc;
  }
  // A count larger than the arguments held never reads past them.
  EXPECT_FALSE(HasValue(9, args, 4));
  // The leading word is held as args[0] but does not count as a value.
  EXPECT_FALSE(HasValue(5, args, 0));
}

TEST(PattroArgsTest, NumbersAreTakenOnlyWhenTheWholeArgumentIsOne) {
  struct Case {
    const char* text;
    bool ok;
    int asInt;
    double asDouble;
  };
  // Where ok is false, asInt is not used. 99999999999 is too large for a 32-bit int but fits a
  // double; 1e999 is too large for both.
  const Case cases[] = {
      {"12", true, 12, 12},   {" -7 ", true, -7, -7},  {"+3", true, 3, 3},
      {"2.5", false, 0, 2.5}, {"1e3", false, 0, 1000}, {"12abc", false, 0, 0},
      {"abc", false, 0, 0},   {"", false, 0, 0},       {"99999999999", false, 0, 99999999999.0},
      {"1e999", false, 0, 0}, {"nan", false, 0, 0},    {"inf", false, 0, 0},
  };
  for (const Case& c : cases) {
    const PattroArgs args = {"w", c.text};
    int i = 42;
    testing::internal::CaptureStderr();
    const bool intOk = ReadInt(3, args, 1, "row index", i);
    const std::string intErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(intOk, c.ok) << c.text;
    if (intOk) {
      EXPECT_EQ(i, c.asInt) << c.text;
      EXPECT_EQ(intErr, "");
    } else {
      EXPECT_EQ(i, 42) << "a refused value leaves the default: " << c.text;
      EXPECT_EQ(intErr, std::string("The row index \"") + c.text + "\" is not a whole number.\n");
    }

    double d = 10;
    testing::internal::CaptureStderr();
    const bool doubleOk = ReadDouble(3, args, 1, "value A", d);
    const std::string doubleErr = testing::internal::GetCapturedStderr();
    // A nonzero asDouble marks text that is a number but no int, such as "2.5". With ok false and
    // asDouble 0, as for "12abc", both readers must refuse.
    const bool doubleExpected = c.ok || c.asDouble != 0;
    EXPECT_EQ(doubleOk, doubleExpected) << c.text;
    if (doubleExpected)
      EXPECT_EQ(d, c.asDouble) << c.text;
    else
      EXPECT_EQ(doubleErr, std::string("The value A \"") + c.text + "\" is not a number.\n");
  }
}

TEST(PattroArgsTest, AbsentNumbersKeepTheirDefaultsSilently) {
  const PattroArgs args = {"w", "junk"};
  int i = 5;
  double d = 20;
  // With a count of 2, value 1 is absent although the list holds "junk". Reading it would fail; an
  // absent value is a success.
  EXPECT_TRUE(ReadInt(2, args, 1, "width", i));
  EXPECT_TRUE(ReadDouble(2, args, 1, "value B", d));
  EXPECT_EQ(i, 5);
  EXPECT_EQ(d, 20);
}
