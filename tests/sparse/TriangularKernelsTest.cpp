// Triangular-solve kernels dcsrsm_, dcscsm_ and their twins: worked examples,
// every kernel against a dense substitution, and the messages.
#include "SparseTestSupport.h"
#include "spblas.h"

namespace {

using sparse_test::Dense;

// These arrays are the kernels' descra argument: element 0 must be 0 for a general matrix, element
// 1 is 1 for lower or 2 for upper, and element 2 is 1 for an implied unit diagonal or 0 for a
// stored one.
const int kLowerUnit[3] = {0, 1, 1};
const int kUpperDiag[3] = {0, 2, 0};

// The first two solves form a chain: y from the L solve is the right-hand side of the U solve, so
// their order matters. Together they solve L U x = (5, 5) with L U = [[4, 1], [2, 3]], hence x =
// (1, 1).
TEST(TriangularKernelTest, WorkedExamples) {
  double work[2];
  // L = [[1, 0], [0.5, 1]], strictly lower part stored, zero-based.
  const int lp[3] = {0, 0, 1}, li[1] = {0};
  const double lv[1] = {0.5};
  const double b[2] = {5, 5};
  double y[2] = {0, 0};
  // Forward substitution gives 5, then 5 - 0.5 * 5 = 2.5. With zero-based arrays c is passed one
  // element ahead while b is not, and the solution still lands at y[0] and y[1].
  dcsrsm_(0, 2, 1, 1, nullptr, 1.0, kLowerUnit, lv, li, lp, b, 2, 0.0, y + 1, 2, work, 2);
  EXPECT_EQ(y[0], 5);
  EXPECT_EQ(y[1], 2.5);

  // U = [[4, 1], [0, 2.5]] in place.
  const int up[3] = {0, 2, 3}, ui[3] = {0, 1, 1};
  const double uv[3] = {4, 1, 2.5};
  // Passing y as b and y + 1 as c makes both operands name the same elements. Back substitution
  // gives 2.5 / 2.5 = 1, then (5 - 1 * 1) / 4 = 1.
  dcsrsm_(0, 2, 1, 1, nullptr, 1.0, kUpperDiag, uv, ui, up, y, 2, 0.0, y + 1, 2, work, 2);
  EXPECT_EQ(y[0], 1);
  EXPECT_EQ(y[1], 1);

  // Transposed: L^T = [[1, 0.5], [0, 1]] solves (5, 5) to (2.5, 5).
  double t[2] = {0, 0};
  dcsrsm_(1, 2, 1, 1, nullptr, 1.0, kLowerUnit, lv, li, lp, b, 2, 0.0, t + 1, 2, work, 2);
  EXPECT_EQ(t[0], 2.5);
  EXPECT_EQ(t[1], 5);
  // U^T = [[4, 0], [1, 2.5]] solves (4, 3.5) to (1, 1), in place.
  double u[2] = {4, 3.5};
  // A transa of 2 solves with the transpose just as 1 does: 4 / 4 = 1, then (3.5 - 1 * 1) / 2.5 =
  // 1.
  dcsrsm_(2, 2, 1, 1, nullptr, 1.0, kUpperDiag, uv, ui, up, u, 2, 0.0, u + 1, 2, work, 2);
  EXPECT_EQ(u[0], 1);
  EXPECT_EQ(u[1], 1);

  // One-based arrays with c unadvanced give the same solutions.
  const int lp1[3] = {1, 1, 2}, li1[1] = {1};
  double y1[2] = {0, 0};
  dcsrsm_(0, 2, 1, 1, nullptr, 1.0, kLowerUnit, lv, li1, lp1, b, 2, 0.0, y1, 2, work, 2);
  EXPECT_EQ(y1[0], 5);
  EXPECT_EQ(y1[1], 2.5);

  // alpha 0 leaves C as it was.
  double keep[2] = {-1, -2};
  // Beta is 0 here as well, yet C must not be cleared: alpha 0 skips the solve and the scaling
  // alike.
  dcsrsm_(0, 2, 1, 1, nullptr, 0.0, kLowerUnit, lv, li, lp, b, 2, 0.0, keep + 1, 2, work, 2);
  dcscsm_(0, 2, 1, 1, nullptr, 0.0, kLowerUnit, lv, li, lp, b, 2, 0.0, keep + 1, 2, work, 2);
  EXPECT_EQ(keep[0], -1);
  EXPECT_EQ(keep[1], -2);
}

// A random well-conditioned triangle of order m, as a dense matrix.
Dense RandomTriangle(unsigned seed, int m, bool lower, bool unit) {
  // Diagonal entries are at least 1 and off-diagonal ones at most 0.5 in size, so no pivot is near
  // zero. The draws share one generator, so reordering them changes the matrix a seed produces.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> off(-0.5, 0.5), diag(1.0, 3.0);
  Dense t(m, std::vector<double>(m, 0.0));
  for (int i = 0; i < m; i++) {
    t[i][i] = unit ? 1.0 : diag(gen);
    for (int j = 0; j < m; j++)
      if ((lower ? j < i : j > i) && gen() % 3 == 0) t[i][j] = off(gen);
  }
  return t;
}

// Compressed storage of a dense triangle, sorted by index, optionally without
// the diagonal, with pointer and index base `base`.
void CompressTriangle(const Dense& t, bool byRow, bool withDiagonal, int base,
                      std::vector<int>& ptr, std::vector<int>& ind, std::vector<double>& val) {
  const int m = static_cast<int>(t.size());
  // Entries of line i occupy ptr[i] up to but not including ptr[i + 1], both counted from base.
  // For [[1, 0], [0.5, 1]] by rows, without diagonal and with base 0, this yields ptr {0, 0, 1}
  // and ind {0}.
  ptr.assign(1, base);
  ind.clear();
  val.clear();
  for (int i = 0; i < m; i++) {
    for (int j = 0; j < m; j++) {
      const double a = byRow ? t[i][j] : t[j][i];
      // A requested diagonal entry is stored even if it is zero, while off-diagonal zeros are
      // dropped.
      if ((a != 0.0 && i != j) || (i == j && withDiagonal)) {
        ind.push_back(j + base);
        val.push_back(a);
      }
    }
    ptr.push_back(static_cast<int>(val.size()) + base);
  }
}

// Runs 192 combinations of storage, triangle, diagonal, transposition, base, aliasing and alpha,
// each on a fresh random matrix, and compares every solution column with Gaussian elimination on
// the dense form.
TEST(TriangularKernelTest, EveryKernelMatchesDenseSubstitution) {
  // The leading dimension exceeds m by one, so the second column starts at element 10, not 9, and
  // mixing up the two sizes shows.
  const int m = 9, n = 2, ld = m + 1;
  unsigned seed = 3;
  for (bool byRow : {true, false})
    for (bool lower : {true, false})
      for (bool unit : {true, false})
        for (int transa : {0, 1, 2})
          for (int base : {0, 1})
            for (bool inPlace : {false, true})
              for (double alpha : {1.0, 2.0}) {
                const Dense t = RandomTriangle(seed++, m, lower, unit);
                std::vector<int> ptr, ind;
                std::vector<double> val;
                CompressTriangle(t, byRow, !unit, base, ptr, ind, val);
                // op is the matrix actually solved with; both nonzero transa values transpose it.
                Dense op = t;
                if (transa != 0)
                  for (int i = 0; i < m; i++)
                    for (int j = 0; j < m; j++) op[i][j] = t[j][i];
                std::vector<double> b = sparse_test::RandomVector(seed * 5, ld * n);
                // The extra element leaves room for the pointer advanced by one in the zero-based
                // case. The filler 7.0 must not influence the solution, since beta is 0.
                std::vector<double> c(ld * n + 1, 7.0);
                // c + 1 - base is what the kernels get; the solution of row i
                // then sits at c[l*ld + i].
                double* cp = c.data() + 1 - base;
                const double* bp = b.data();
                if (inPlace) {
                  // The right-hand side is copied into c so that b survives the in-place solve and
                  // can still supply rhs below.
                  for (int i = 0; i < ld * n; i++) c[i] = b[i];
                  bp = c.data();
                }
                // The unit flag must agree with the !unit passed to CompressTriangle: a diagonal
                // declared as unit is left out of the arrays.
                const int descra[3] = {0, lower ? 1 : 2, unit ? 1 : 0};
                std::vector<double> work(m);
                (byRow ? dcsrsm_ : dcscsm_)(transa, m, n, 1, nullptr, alpha, descra, val.data(),
                                            ind.data(), ptr.data(), bp, ld, 0.0, cp, ld,
                                            work.data(), m);
                for (int l = 0; l < n; l++) {
                  std::vector<double> rhs(m), got(m);
                  for (int i = 0; i < m; i++) {
                    // The kernels solve op(A) x = alpha * b, so the reference gets the scaled
                    // right-hand side.
                    rhs[i] = alpha * b[l * ld + i];
                    got[i] = c[l * ld + i];
                  }
                  EXPECT_LT(sparse_test::RelativeError(got, sparse_test::DenseSolve(op, rhs)),
                            1e-13)
                      << "row " << byRow << " lower " << lower << " unit " << unit << " transa "
                      << transa << " base " << base << " in place " << inPlace;
                }
              }
}

TEST(TriangularKernelTest, SinglePrecisionTwins) {
  const int lp[3] = {0, 0, 1}, li[1] = {0};
  const float lv[1] = {0.5f};
  const float b[2] = {5, 5};
  float y[2] = {0, 0}, work[2];
  scsrsm_(0, 2, 1, 1, nullptr, 1.0f, kLowerUnit, lv, li, lp, b, 2, 0.0f, y + 1, 2, work, 2);
  EXPECT_EQ(y[0], 5.0f);
  EXPECT_EQ(y[1], 2.5f);
  // The same arrays read as compressed columns are L^T's columns: upper.
  const int up[3] = {0, 1, 2}, ui[2] = {0, 1};
  const float uv[2] = {3.0f, 3.0f};
  float z[2] = {1, 2};
  // Each column holds only its diagonal 3, so the in-place solve reduces to one division per row.
  scscsm_(0, 2, 1, 1, nullptr, 1.0f, kUpperDiag, uv, ui, up, z, 2, 0.0f, z + 1, 2, work, 2);
  EXPECT_EQ(z[0], 1.0f / 3.0f);
  EXPECT_EQ(z[1], 2.0f / 3.0f);
}

// Each case spoils one argument of an otherwise valid 1 by 1 solve, so the expected message does
// not depend on the order of the checks. All four kernels must give the same text.
TEST(TriangularKernelDeathTest, Messages) {
  const int p[2] = {0, 1}, i[1] = {0};
  const double v[1] = {2}, b[1] = {1};
  double c[2], w[1];
  const float fv[1] = {2}, fb[1] = {1};
  float fc[2], fw[1];
  struct Case {
    int transa, unitd;
    int descra[3];
    double beta;
    const char* text;
  };
  // NaN counts as a nonzero beta because it compares unequal to 0. A transa of 3 is refused here,
  // whereas the product kernels treat unknown values as no transpose.
  const Case cases[] = {
      {0, 1, {1, 1, 0}, 0.0, "Must have general matrix\n"},
      {0, 1, {0, 1, 0}, 0.5, "beta != 0 not implemented\n"},
      {0, 1, {0, 1, 0}, std::nan(""), "beta != 0 not implemented\n"},
      {3, 1, {0, 1, 0}, 0.0, "Bad transa\n"},
      {0, 1, {0, 0, 0}, 0.0, "Bad descra[1]\n"},
      {1, 1, {0, 0, 0}, 0.0, "Bad descra[1]\n"},
      {0, 1, {0, 1, 2}, 0.0, "Bad descra[2]\n"},
      {0, 2, {0, 1, 0}, 0.0, "unitd != 1 not implemented\n"},
      {1, 2, {0, 2, 1}, 0.0, "unitd != 1 not implemented\n"},
  };
  // EXPECT_EXIT runs its statement in a child process, so the exit does not end the loop and the
  // shared arrays stay unchanged between cases.
  for (const Case& k : cases) {
    EXPECT_EXIT_STDERR(dcsrsm_(k.transa, 1, 1, k.unitd, nullptr, 1.0, k.descra, v, i, p, b, 1,
                               k.beta, c + 1, 1, w, 1),
                       k.text);
    EXPECT_EXIT_STDERR(dcscsm_(k.transa, 1, 1, k.unitd, nullptr, 1.0, k.descra, v, i, p, b, 1,
                               k.beta, c + 1, 1, w, 1),
                       k.text);
    // The conversion keeps 0.5 exact and NaN a NaN, so the single-precision kernels meet the same
    // condition.
    const float fbeta = static_cast<float>(k.beta);
    EXPECT_EXIT_STDERR(scsrsm_(k.transa, 1, 1, k.unitd, nullptr, 1.0f, k.descra, fv, i, p, fb, 1,
                               fbeta, fc + 1, 1, fw, 1),
                       k.text);
    EXPECT_EXIT_STDERR(scscsm_(k.transa, 1, 1, k.unitd, nullptr, 1.0f, k.descra, fv, i, p, fb, 1,
                               fbeta, fc + 1, 1, fw, 1),
                       k.text);
  }
}

// With a non-unit triangle each row needs a nonzero stored diagonal to divide by. The reported row
// counts from 0 for these zero-based arrays.
TEST(TriangularKernelDeathTest, ZeroOrMissingDiagonalIsRefused) {
  double w[2];
  const double b[2] = {1, 1};
  double c[3];
  // Row 1 of an upper triangle stores nothing: its diagonal is missing.
  const int emptyRow[3] = {0, 1, 1}, ind[1] = {0};
  const double val[1] = {2};
  // Transposing reverses the order in which rows are solved, but row 1 must be named either way.
  for (int transa : {0, 1})
    EXPECT_EXIT_STDERR(dcsrsm_(transa, 2, 1, 1, nullptr, 1.0, kUpperDiag, val, ind, emptyRow, b, 2,
                               0.0, c + 1, 2, w, 2),
                       "Zero or missing diagonal in triangular solve at row 1\n");
  const int one[3] = {0, 1, 2}, diag[2] = {0, 1};
  // Here the diagonal of row 1 is present in the arrays but holds 0, which must be refused with
  // the same message as an absent one.
  const double zero[2] = {2, 0};
  EXPECT_EXIT_STDERR(
      dcscsm_(0, 2, 1, 1, nullptr, 1.0, kUpperDiag, zero, diag, one, b, 2, 0.0, c + 1, 2, w, 2),
      "Zero or missing diagonal in triangular solve at row 1\n");
}

}  // namespace
