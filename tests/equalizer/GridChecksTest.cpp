// The equalizer's load checks: which values are refused and how the message names them, run
// with the traps on as in the program (a signalling NaN must not fire them).
#include <gtest/gtest.h>

#include <cfenv>
#include <limits>
#include <stdexcept>
#include <string>

#include "FpTraps.h"
#include "GridChecks.h"
#include "SpoiledGrids.h"

namespace {

// Both have the top mantissa bit set, which makes them quiet; the second also carries the sign bit
// and a payload of 1. The cases below expect plain "NaN" for both, with no sign shown.
const double kQuietNaN = DoubleFromBits(0x7FF8000000000000ull);
const double kNegativeNaN = DoubleFromBits(0xFFF8000000000001ull);
const double kInf = std::numeric_limits<double>::infinity();

// What CheckGridValues refuses G with, "" when it takes it.
std::string Refusal(const Gridel& G, const std::string& Name, GridRole Role) {
  // Only std::runtime_error counts as a refusal. An exception of another type passes through and
  // fails the test that called.
  try {
    CheckGridValues(G, Name, Role);
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

// The limit of 1e20 is inclusive for either sign: 1e20 and -1e20 pass as modes, 1.5e20 does not as
// a ratio. For ratios the border is zero itself: -0.0 passes, because it does not compare below 0,
// while the smallest negative subnormal is refused.
TEST(GridChecks, ValuesTheEqualizerCannotComputeWith) {
  const struct {
    double v;
    GridRole role;
    std::string fault;
  } cases[] = {
      {kQuietNaN, GridRole::Mode, "NaN, not a finite number"},
      {kNegativeNaN, GridRole::Ratio, "NaN, not a finite number"},
      {kSignallingNaN, GridRole::Mode, "a signalling NaN, not a finite number"},
      {kSignallingNaN, GridRole::Ratio, "a signalling NaN, not a finite number"},
      {kInf, GridRole::Mode, "+infinity, not a finite number"},
      {-kInf, GridRole::Ratio, "-infinity, not a finite number"},
      {1e300, GridRole::Mode, "1e+300, beyond the largest magnitude the equalizer takes (1e+20)"},
      {-2e38, GridRole::Mode, "-2e+38, beyond the largest magnitude the equalizer takes (1e+20)"},
      {1.5e20, GridRole::Ratio,
       "1.5e+20, beyond the largest magnitude the equalizer takes (1e+20)"},
      {-0.5, GridRole::Ratio, "-0.5, and a colour ratio cannot be negative"},
      {-4.9e-324, GridRole::Ratio, "-4.94066e-324, and a colour ratio cannot be negative"},
      // Accepted.
      {1e20, GridRole::Mode, ""},
      {-1e20, GridRole::Mode, ""},
      {-0.5, GridRole::Mode, ""},
      {-0.0, GridRole::Ratio, ""},
      {0.0, GridRole::Ratio, ""},
      {4.9e-324, GridRole::Ratio, ""},
      {123.25, GridRole::Ratio, ""},
  };
  // Stays in force until the end of the test, so every call in the loop runs under it.
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  for (const auto& c : cases) EXPECT_EQ(GridValueFault(c.v, c.role), c.fault) << c.v;
}

// The positions tell row order from column order. In rows, (1,3) is element 7 and (2,0) is element
// 8, so the mode check names the signalling NaN; going down the columns, the infinity would come
// first. The ratio check stops one element earlier, at (1,2), where the mode check saw nothing
// wrong.
TEST(GridChecks, TheFirstBadElementInRowOrderIsNamed) {
  Gridel G(3, 4);
  G(2, 0) = kInf;
  G(1, 3) = kSignallingNaN;
  G(1, 2) = -1.0;  // fine in a mode, not in a ratio
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  EXPECT_EQ(Refusal(G, "dir/LumOut_2.bin", GridRole::Mode),
            "cannot load dir/LumOut_2.bin: the element at row 1, column 3 is a signalling NaN, "
            "not a finite number.");
  EXPECT_EQ(Refusal(G, "dir/GbyL.bin", GridRole::Ratio),
            "cannot load dir/GbyL.bin: the element at row 1, column 2 is -1, and a colour ratio "
            "cannot be negative.");
  // With the three spoiled elements replaced the whole grid must pass, which also needs the
  // untouched elements of a new Gridel to be acceptable ratios.
  G(1, 3) = G(2, 0) = G(1, 2) = 0.25;
  EXPECT_NO_THROW(CheckGridValues(G, "x", GridRole::Ratio));
}

TEST(GridChecks, SizeMismatchKeepsItsTextAndNamesBothFiles) {
  const struct {
    Gridel x, y;
    std::string detail;
  } cases[] = {
      {Gridel(3, 3), Gridel(6, 8), "a.bin is 3 x 3 but b.bin is 6 x 8 (rows x columns)."},
      {Gridel(6, 9), Gridel(6, 8), "a.bin is 6 x 9 but b.bin is 6 x 8 (rows x columns)."},
      {Gridel(0, 0), Gridel(6, 8),
       "a.bin is 0 x 0 (missing, or not a grid file) but b.bin is 6 x 8 (rows x columns)."},
  };
  // The short what() text and the long Detail() text are checked separately, so code that relies
  // on either one is covered.
  for (const auto& c : cases) {
    try {
      CheckSameSize(c.x, "a.bin", c.y, "b.bin");
      // Reached only when CheckSameSize returns normally; without it a missing exception would
      // pass unnoticed.
      ADD_FAILURE() << "not refused: " << c.detail;
    } catch (const GridSizeMismatch& e) {
      EXPECT_STREQ(e.what(), "incompatible sizes");
      EXPECT_EQ(e.Detail(), c.detail);
    }
  }
  EXPECT_NO_THROW(CheckSameSize(Gridel(2, 5), "a.bin", Gridel(2, 5), "b.bin"));
}

}  // namespace
