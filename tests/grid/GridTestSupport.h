// Grids written as tables of rows in tests, and read back the same way.
#ifndef GRID_TEST_SUPPORT_H
#define GRID_TEST_SUPPORT_H

#include <cstddef>
#include <vector>

#include "Gridel.h"

using Rows = std::vector<std::vector<double>>;

// A grid of R.size() rows, each as long as R[0].
inline Gridel Make(const Rows& R) {
  Gridel G(static_cast<int>(R.size()), R.empty() ? 0 : static_cast<int>(R[0].size()));
  for (std::size_t i = 0; i < R.size(); ++i)
    for (std::size_t j = 0; j < R[i].size(); ++j) G(int(i), int(j)) = R[i][j];
  return G;
}

inline Rows Values(const Gridel& G) {
  Rows R(G.NRows(), std::vector<double>(G.NCols()));
  for (int i = 0; i < G.NRows(); ++i)
    for (int j = 0; j < G.NCols(); ++j) R[i][j] = G(i, j);
  return R;
}

#endif  // GRID_TEST_SUPPORT_H
