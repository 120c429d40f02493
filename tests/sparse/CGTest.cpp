// Preconditioned conjugate gradient: symmetric positive definite systems
// against a dense solve, the documented edge cases, and breakdowns, which must
// stop the iteration rather than divide by zero (checked with traps on).
#include "CG.h"
#include "Coord_Mat_double.h"
#include "FpTraps.h"
#include "ILUPreconditioner_double.h"
#include "SparseTestSupport.h"

namespace {

using sparse_test::Dense;
using sparse_test::FromDense;
using sparse_test::MakeCoord;
using sparse_test::Triplets;

// A symmetric positive definite 5-point stencil with random symmetric weights.
Triplets SpdStencil(unsigned seed, int rows, int cols) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> w(0.1, 1.0);
  Dense a(rows * cols, std::vector<double>(rows * cols, 0.0));
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) {
      const int i = r * cols + c;
      // Each grid edge below adds v to two diagonal entries and subtracts it from two mirrored
      // off-diagonal ones, so every row sums to just this 0.05. Without it a constant vector would
      // be mapped to zero and the matrix would be only semidefinite.
      a[i][i] += 0.05;
      // -1 marks a neighbour beyond the grid. Looking only right and down meets each edge once: on
      // a 4 x 5 grid, cell 4 ends row 0, so it has no right neighbour and its lower one is 9.
      const int right = c + 1 < cols ? i + 1 : -1, down = r + 1 < rows ? i + cols : -1;
      for (int j : {right, down}) {
        if (j < 0) continue;
        const double v = w(gen);
        a[i][j] -= v;
        a[j][i] -= v;
        a[i][i] += v;
        a[j][j] += v;
      }
    }
  return FromDense(a);
}

TEST(CgTest, SolvesSymmetricPositiveDefiniteSystems) {
  unsigned seed = 1;
  for (auto shape : {std::make_pair(1, 1), std::make_pair(4, 5), std::make_pair(12, 10)}) {
    const Triplets t = SpdStencil(seed++, shape.first, shape.second);
    const Coord_Mat_double A = MakeCoord(t);
    // The braces matter: with parentheses this line would declare a function M taking a parameter
    // named A.
    const CompRow_ILUPreconditioner_double M{CompRow_Mat_double(A)};
    const std::vector<double> bs = sparse_test::RandomVector(seed, t.rows);
    const MV_Vector_double b(bs.data(), t.rows);
    MV_Vector_double x(t.rows, 0.0);
    // Both are passed as limits and come back as results, the iterations used and the relative
    // residual reached, so they must be set afresh for each solve.
    int maxIter = 500;
    double tol = 1e-12;
    ASSERT_EQ(CG(A, x, b, M, maxIter, tol), 0);
    EXPECT_GT(maxIter, 0);
    EXPECT_LE(maxIter, 500);
    EXPECT_LE(tol, 1e-12);
    // The residual is recomputed from x because the one CG carries along can drift from it by
    // rounding; hence the looser 1e-9.
    EXPECT_NEAR(norm(b - A * x) / norm(b), tol, 1e-9);
    std::vector<double> xs(t.rows);
    for (int i = 0; i < t.rows; i++) xs[i] = x(i);
    // Row sums bound the eigenvalues between 0.05 and 8.05, a condition number of at most 161, so
    // a residual near 1e-12 leaves an error of roughly 1.6e-10 at worst.
    EXPECT_LT(sparse_test::RelativeError(xs, sparse_test::DenseSolve(sparse_test::ToDense(t), bs)),
              1e-9);
    for (int i = 0; i < t.rows; i++) EXPECT_EQ(b(i), bs[i]);
  }
}

TEST(CgTest, EdgeCases) {
  const Dense diag = {{2, 0, 0}, {0, 4, 0}, {0, 0, 8}};
  const Coord_Mat_double D = MakeCoord(FromDense(diag));
  const CompRow_ILUPreconditioner_double MD{CompRow_Mat_double(D)};
  struct Case {
    const char* name;
    std::vector<double> b, x0;
    int maxIter;
    int expectResult, expectIter;
    bool xUnchanged;
  };
  // In the last case z = r / diag = (1, 1, 1) and A z = b, so rho and p.q are both 2 + 4 + 8 = 14,
  // alpha is 1 and the first step lands on the solution.
  const Case cases[] = {
      {"zero right-hand side", {0, 0, 0}, {0, 0, 0}, 10, 0, 0, true},
      {"start already solves", {2, 4, 8}, {1, 1, 1}, 10, 0, 0, true},
      {"no iterations allowed", {2, 4, 8}, {0, 0, 0}, 0, 1, 0, true},
      {"diagonal: ILU is exact", {2, 4, 8}, {0, 0, 0}, 10, 0, 1, false},
  };
  for (const Case& c : cases) {
    const MV_Vector_double b(c.b.data(), 3);
    MV_Vector_double x(c.x0.data(), 3);
    int maxIter = c.maxIter;
    double tol = 1e-10;
    EXPECT_EQ(CG(D, x, b, MD, maxIter, tol), c.expectResult) << c.name;
    EXPECT_EQ(maxIter, c.expectIter) << c.name;
    if (c.xUnchanged) {
      for (int i = 0; i < 3; i++) EXPECT_EQ(x(i), c.x0[i]) << c.name;
    }
    if (c.expectResult == 1) {
      EXPECT_EQ(tol, 1.0) << c.name;  // initial relative residual: r = b
    } else {
      // Exact zero is expected for the zero right-hand side too, where dividing the residual norm
      // by the norm of b would give 0/0.
      EXPECT_EQ(tol, 0.0) << c.name;
    }
  }

  // Identity: alpha = 1, x = b after one iteration.
  const Dense id = {{1, 0}, {0, 1}};
  const Coord_Mat_double I = MakeCoord(FromDense(id));
  const CompRow_ILUPreconditioner_double MI{CompRow_Mat_double(I)};
  MV_Vector_double b(2);
  b(0) = 3;
  b(1) = -7;
  MV_Vector_double x(2, 0.0);
  int maxIter = 5;
  double tol = 1e-8;
  EXPECT_EQ(CG(I, x, b, MI, maxIter, tol), 0);
  EXPECT_EQ(maxIter, 1);
  EXPECT_EQ(tol, 0.0);
  EXPECT_EQ(x(0), 3);
  EXPECT_EQ(x(1), -7);
}

// Applies diag(1, -1): with the identity matrix it makes rho = r.z vanish.
struct SignFlipPreconditioner {
  // CG asks no more of a preconditioner than this call. The sign flip is done on z, as r is the
  // caller's residual; r needs at least two elements.
  MV_Vector_double solve(const MV_Vector_double& r) const {
    MV_Vector_double z(r);
    z(1) = -z(1);
    return z;
  }
};

TEST(CgTest, BreakdownStopsWithoutDividingByZero) {
  const MV_Vector_double b(2, 1.0);
  {
    // A = diag(1, -1), its ILU is itself: z = (1, -1), p = z, q = A p = (1, 1),
    // p.q = 0 in the first iteration.
    const Coord_Mat_double A = MakeCoord(FromDense({{1, 0}, {0, -1}}));
    const CompRow_ILUPreconditioner_double M{CompRow_Mat_double(A)};
    MV_Vector_double x(2, 0.0);
    int maxIter = 10;
    double tol = 1e-8;
    // The traps are set only after the matrix and its factors are built, so that they watch the
    // solve and not the setup.
    const ScopedFpTraps traps(ScopedFpTraps::Ours);
    EXPECT_EQ(CG(A, x, b, M, maxIter, tol), 1);
    // After a breakdown the iteration limit comes back unchanged, and tol is 1 because x is still
    // zero and the residual still b.
    EXPECT_EQ(maxIter, 10);
    EXPECT_EQ(tol, 1.0);
    EXPECT_EQ(x(0), 0.0);
    EXPECT_EQ(x(1), 0.0);
  }
  {
    // Identity matrix, sign-flip preconditioner: rho = 0 in the first
    // iteration (alpha = 0, nothing moves), so rho_prev = 0 in the second.
    const Coord_Mat_double A = MakeCoord(FromDense({{1, 0}, {0, 1}}));
    MV_Vector_double x(2, 0.0);
    int maxIter = 10;
    double tol = 1e-8;
    const ScopedFpTraps traps(ScopedFpTraps::Ours);
    // Here p = q = (1, -1) and p.q = 2, so alpha = 0/2 is harmless; it is the next beta, rho /
    // rho_prev = 0/0, that must not be computed.
    EXPECT_EQ(CG(A, x, b, SignFlipPreconditioner(), maxIter, tol), 1);
    EXPECT_EQ(maxIter, 10);
    EXPECT_EQ(tol, 1.0);
    EXPECT_EQ(x(0), 0.0);
  }
}

TEST(CgTest, StopsAtTheLimitWithTheLastResidual) {
  const Triplets t = SpdStencil(9, 15, 15);
  const Coord_Mat_double A = MakeCoord(t);
  const CompRow_ILUPreconditioner_double M{CompRow_Mat_double(A)};
  const MV_Vector_double b(t.rows, 1.0);
  MV_Vector_double x(t.rows, 0.0);
  int maxIter = 3;
  double tol = 1e-14;
  EXPECT_EQ(CG(A, x, b, M, maxIter, tol), 1);
  EXPECT_EQ(maxIter, 3);
  EXPECT_GT(tol, 1e-14);
  // The residual norm of CG may rise between steps, so a value below the starting 1.0 is a
  // property of this seeded system, not a general rule.
  EXPECT_LT(tol, 1.0);
}

}  // namespace

namespace {

// Forwards to the coordinate matrix, so that CG runs the plain template.
struct PlainMatrix {
  // Only a reference is held, so the matrix must outlive the wrapper.
  const Coord_Mat_double& A;
  MV_Vector_double operator*(const MV_Vector_double& x) const { return A * x; }
};

// Forwards to the preconditioner's returning solve.
struct PlainPreconditioner {
  const CompRow_ILUPreconditioner_double& M;
  MV_Vector_double solve(const MV_Vector_double& r) const { return M.solve(r); }
};

TEST(CgTest, SystemInstanceMatchesTheTemplateBitForBit) {
  struct Case {
    int rows, cols, maxIter;
    double tol;
  };
  // The runs need not converge, only agree: a limit of 7 cuts one short, and a tolerance of 0.0
  // can be met by nothing but an exactly zero residual.
  const Case cases[] = {
      {6, 7, 195, 1e-6}, {20, 20, 195, 1e-6}, {20, 20, 7, 1e-12}, {31, 17, 195, 0.0}};
  unsigned seed = 40;
  for (const Case& c : cases) {
    const Triplets t = sparse_test::StencilSystem(seed++, c.rows, c.cols);
    const Coord_Mat_double A = MakeCoord(t);
    const CompRow_ILUPreconditioner_double M{CompRow_Mat_double(A)};
    std::vector<double> bs = sparse_test::RandomVector(seed, t.rows);
    const MV_Vector_double b(bs.data(), t.rows);
    const std::vector<double> x0 = sparse_test::RandomVector(seed + 1, t.rows);

    MV_Vector_double x1(x0.data(), t.rows), x2(x0.data(), t.rows);
    int it1 = c.maxIter, it2 = c.maxIter;
    double tol1 = c.tol, tol2 = c.tol;
    // Result, iteration count, residual and solution are compared without tolerance, so a sum
    // taken in another order in either path can fail the test.
    const int res1 = CG(A, x1, b, M, it1, tol1);
    const int res2 = CG(PlainMatrix{A}, x2, b, PlainPreconditioner{M}, it2, tol2);
    EXPECT_EQ(res1, res2);
    EXPECT_EQ(it1, it2);
    EXPECT_EQ(tol1, tol2);
    for (int i = 0; i < t.rows; i++) ASSERT_EQ(x1(i), x2(i)) << i;
  }
}

TEST(CgTest, SolveIntoMatchesReturningSolve) {
  const Triplets t = sparse_test::StencilSystem(3, 9, 8);
  const CompRow_ILUPreconditioner_double M{CompRow_Mat_double(MakeCoord(t))};
  const std::vector<double> xs = sparse_test::RandomVector(4, t.rows);
  const MV_Vector_double x(xs.data(), t.rows);
  MV_Vector_double y(t.rows, 0.0);
  // The two-argument form writes into a vector that already has the right length.
  M.solve(x, y);
  const MV_Vector_double z = M.solve(x);
  for (int i = 0; i < t.rows; i++) EXPECT_EQ(y(i), z(i));
}

}  // namespace
