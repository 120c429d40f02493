// The two loading helpers of the window's source, getData and checkSize, on small grids.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Gridel.h"
#include "KalvoWidget.h"
#include "WindowGrids.h"

namespace {

// Checks that getData flattens a grid to floats row by row from the last row up, and that
// checkSize throws unless both rows and columns agree.
TEST(LoadingHelpers, GetDataPutsTheBottomRowFirst) {
  Gridel g(2, 3);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) g(r, c) = 10 * r + c + 0.5;
  const std::unique_ptr<float[]> d = getData(g);
  const float expected[] = {10.5f, 11.5f, 12.5f, 0.5f, 1.5f, 2.5f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], expected[i]) << i;
}

TEST(LoadingHelpers, CheckSizeComparesRowsAndColumns) {
  EXPECT_NO_THROW(checkSize(Gridel(2, 3), Gridel(2, 3)));
  EXPECT_NO_THROW(checkSize(Gridel(0, 0), Gridel(0, 0)));
  // 3 x 2 holds the same six cells as 2 x 3, so comparing cell counts alone would let it pass.
  for (const auto& other : {Gridel(3, 3), Gridel(2, 2), Gridel(3, 2), Gridel(0, 0)}) {
    try {
      checkSize(Gridel(2, 3), other);
      ADD_FAILURE() << other.NRows() << " x " << other.NCols();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "incompatible sizes");
    }
  }
}

}  // namespace
