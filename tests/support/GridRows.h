// Grids written in tests as tables of rows, grids of one value, and grids compared bit for bit.
// Header only: the test's own target brings the grid variant it tests (Gridel or GridelEq).
#ifndef TEST_SUPPORT_GRID_ROWS_H
#define TEST_SUPPORT_GRID_ROWS_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "Gridel.h"

using Rows = std::vector<std::vector<double>>;

// A grid of R.size() rows, each as long as R[0].
inline Gridel GridFromRows(const Rows& R) {
  Gridel G(static_cast<int>(R.size()), R.empty() ? 0 : static_cast<int>(R[0].size()));
  for (std::size_t i = 0; i < R.size(); ++i)
    for (std::size_t j = 0; j < R[i].size(); ++j) G(int(i), int(j)) = R[i][j];
  return G;
}

// The grid's values as a table of rows, row 0 first.
inline Rows RowsOf(const Gridel& G) {
  Rows R(G.NRows(), std::vector<double>(G.NCols()));
  for (int i = 0; i < G.NRows(); ++i)
    for (int j = 0; j < G.NCols(); ++j) R[i][j] = G(i, j);
  return R;
}

inline Gridel ConstantGrid(int NR, int NC, double v) {
  Gridel G(NR, NC);
  for (int r = 0; r < NR; ++r)
    for (int c = 0; c < NC; ++c) G(r, c) = v;
  return G;
}

// Success when both grids have the same size and every element the same bits (so a negative
// zero differs from a zero, and a NaN equals the same NaN); otherwise names the first difference.
inline ::testing::AssertionResult SameBits(const Gridel& X, const Gridel& Y) {
  if (X.NRows() != Y.NRows() || X.NCols() != Y.NCols())
    return ::testing::AssertionFailure() << "sizes differ: " << X.NRows() << " x " << X.NCols()
                                         << " and " << Y.NRows() << " x " << Y.NCols();
  for (int r = 0; r < X.NRows(); ++r)
    for (int c = 0; c < X.NCols(); ++c)
      if (std::memcmp(&X(r, c), &Y(r, c), sizeof(double)) != 0)
        return ::testing::AssertionFailure()
               << "element (" << r << ", " << c << ") differs: " << X(r, c) << " and " << Y(r, c);
  return ::testing::AssertionSuccess();
}

#endif  // TEST_SUPPORT_GRID_ROWS_H
