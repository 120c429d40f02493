// The exact solution of a grid stencil system by Eigen's sparse LU, the reference the converged
// solver is held to.
#ifndef MULTIGRID_TEST_DIRECT_SOLVE_H
#define MULTIGRID_TEST_DIRECT_SOLVE_H

#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#include <stdexcept>
#include <vector>

#include "FpTraps.h"
#include "multigrid/GridStencil.h"

// Writes the stencil out as an explicit sparse matrix, one equation per pixel, then factors it and
// solves for b. Pixel (r, c) is unknown r * Cols + c in the matrix, in b and in the result.
inline std::vector<double> DirectSolve(const multigrid::GridStencil& A,
                                       const std::vector<double>& b) {
  const ScopedFpTraps Off(0);  // a third-party library's arithmetic
  const int n = static_cast<int>(A.Size());
  std::vector<Eigen::Triplet<double>> Entries;
  for (int r = 0; r < A.Rows; ++r)
    for (int c = 0; c < A.Cols; ++c) {
      const int i = r * A.Cols + c;
      // An identity row gets a lone 1 on the diagonal, so x[i] equals b[i] and its stored
      // coefficients are not read.
      if (A.IsIdentity(i)) {
        Entries.emplace_back(i, i, 1.0);
        continue;
      }
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int l = r + dr, m = c + dc;
          // Without this check, column -1 of row r would become the index of the last pixel of row
          // r - 1.
          if (l < 0 || l >= A.Rows || m < 0 || m >= A.Cols) continue;
          const double a = A.Coefs[static_cast<std::size_t>(i) * multigrid::StencilPoints +
                                   multigrid::StencilSlot(dr, dc)];
          if (a != 0.0) Entries.emplace_back(i, l * A.Cols + m, a);
        }
    }
  Eigen::SparseMatrix<double> M(n, n);
  M.setFromTriplets(Entries.begin(), Entries.end());
  Eigen::SparseLU<Eigen::SparseMatrix<double>> LU;
  LU.compute(M);
  // Eigen reports a failed factorization here rather than by throwing.
  if (LU.info() != Eigen::Success) throw std::runtime_error("the direct solver failed");
  // The map reads b in place, so b must hold n values.
  const Eigen::Map<const Eigen::VectorXd> B(b.data(), n);
  const Eigen::VectorXd x = LU.solve(B);
  return std::vector<double>(x.data(), x.data() + n);
}

#endif  // MULTIGRID_TEST_DIRECT_SOLVE_H
