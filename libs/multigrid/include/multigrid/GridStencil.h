// A linear system on a picture grid: one unknown a pixel (index r * Cols + c), each row a
// 9-point stencil over the pixel's 3 x 3 neighbourhood, or an identity row x_i = b_i.
#ifndef MULTIGRID_GRID_STENCIL_H
#define MULTIGRID_GRID_STENCIL_H

#include <cstddef>

namespace multigrid {

// Position of a neighbour in a row's nine coefficients: the 3 x 3 neighbourhood row by row,
// (r - 1, c - 1) first, the pixel itself at Centre, (r + 1, c + 1) last.
constexpr int StencilPoints = 9;
constexpr int Centre = 4;
inline int StencilSlot(int dr, int dc) { return (dr + 1) * 3 + (dc + 1); }

// A view of a system held by its owner. Coefs holds nine doubles a pixel; coefficients towards
// neighbours outside the grid must be zero. Row i is the identity, whatever its coefficients say,
// when Marks[i] & IdentityBits is non-zero, so that one set of coefficients can serve several
// systems that differ only in which rows are held fixed.
struct GridStencil {
  int Rows = 0;
  int Cols = 0;
  const double* Coefs = nullptr;
  const unsigned char* Marks = nullptr;
  unsigned char IdentityBits = 1;
  // Optional: a positive weight a row (RowWeights[i] times row i) that makes the system closer to
  // symmetric, such as the sum a normalised row was divided by. The coarse grids then follow
  // the weighted rows; the solution and its residual stay those of the rows as given.
  const double* RowWeights = nullptr;

  std::size_t Size() const { return static_cast<std::size_t>(Rows) * Cols; }
  bool IsIdentity(std::size_t i) const { return (Marks[i] & IdentityBits) != 0; }
};

}  // namespace multigrid

#endif  // MULTIGRID_GRID_STENCIL_H
