// The scale labels follow the decomposer's window rule, the residue beyond the last window.
#include <gtest/gtest.h>

#include "ModeScale.h"

TEST(ModeScale, WindowsDoubleLessOneAndTheResidueIsBeyondTheLast) {
  EXPECT_EQ(ModeWindow(0), 3);
  EXPECT_EQ(ModeWindow(1), 5);
  EXPECT_EQ(ModeWindow(3), 17);
  EXPECT_EQ(ModeWindow(29), (1L << 30) + 1);
  EXPECT_EQ(ModeWindow(30), 0);
  EXPECT_EQ(ModeScaleText(0, 5), "3 px");
  EXPECT_EQ(ModeScaleText(3, 5), "17 px");
  EXPECT_EQ(ModeScaleText(4, 5), "residue, > 17 px");
  EXPECT_EQ(ModeScaleText(0, 1), "residue");
}
