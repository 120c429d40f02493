// ILU(0) preconditioners and QSort: worked examples, exactness where ILU(0) has
// no fill, bit-for-bit agreement with a plain dense ILU(0) on the pattern, and
// the messages for matrices that cannot be factored.
#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "Coord_Mat_double.h"
#include "ILUPreconditioner_double.h"
#include "SparseTestSupport.h"

namespace {

using sparse_test::Dense;
using sparse_test::Entries;
using sparse_test::FromDense;
using sparse_test::MakeColumns;
using sparse_test::MakeRows;
using sparse_test::ToMV;
using sparse_test::ToStd;
using sparse_test::Triplets;

// Both matrices must be square and of the same size, since n is taken from a alone.
Dense Multiply(const Dense& a, const Dense& b) {
  const size_t n = a.size();
  Dense c(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; i++)
    for (size_t k = 0; k < n; k++)
      for (size_t j = 0; j < n; j++) c[i][j] += a[i][k] * b[k][j];
  return c;
}

Dense Transpose(const Dense& a) {
  Dense t = a;
  for (size_t i = 0; i < a.size(); i++)
    for (size_t j = 0; j < a.size(); j++) t[i][j] = a[j][i];
  return t;
}

// Checks solve and trans_solve of both classes against the dense solves with
// M, for a few right-hand sides; x must come back unchanged.
void ExpectSolvesWith(const Triplets& t, const Dense& m, double tolerance) {
  // The same matrix is factored by rows and by columns, and both factorings must act as the one
  // matrix m, the product of the incomplete factors. That is A itself only where no fill was
  // dropped.
  const CompRow_ILUPreconditioner_double rowIlu(MakeRows(t));
  const CompCol_ILUPreconditioner_double colIlu(MakeColumns(t));
  for (unsigned seed = 1; seed <= 3; seed++) {
    const std::vector<double> x = sparse_test::RandomVector(seed, t.rows);
    const MV_Vector_double mx = ToMV(x);
    const std::vector<double> y = sparse_test::DenseSolve(m, x);
    // trans_solve has to solve with the transpose of m, so its reference is a dense solve with the
    // transposed matrix.
    const std::vector<double> yt = sparse_test::DenseSolve(Transpose(m), x);
    EXPECT_LT(sparse_test::RelativeError(ToStd(rowIlu.solve(mx)), y), tolerance);
    EXPECT_LT(sparse_test::RelativeError(ToStd(colIlu.solve(mx)), y), tolerance);
    EXPECT_LT(sparse_test::RelativeError(ToStd(rowIlu.trans_solve(mx)), yt), tolerance);
    EXPECT_LT(sparse_test::RelativeError(ToStd(colIlu.trans_solve(mx)), yt), tolerance);
    EXPECT_EQ(ToStd(mx), x);
  }
}

TEST(IluTest, TwoByTwoExample) {
  const Dense a = {{4, 1}, {2, 3}};
  const CompRow_ILUPreconditioner_double ilu(MakeRows(FromDense(a)));
  MV_Vector_double x(2, 5.0);
  // Forward: 5, then 5 - 0.5 * 5 = 2.5. Backward: 2.5 / 2.5 = 1, then (5 - 1 * 1) / 4 = 1. Each
  // step is exact in binary, so the results can be compared with ==.
  const MV_Vector_double y = ilu.solve(x);
  EXPECT_EQ(y(0), 1.0);
  EXPECT_EQ(y(1), 1.0);
  EXPECT_EQ(x(0), 5.0);
  // L = [[1, 0], [0.5, 1]], U = [[4, 1], [0, 2.5]] reproduce A exactly.
  ExpectSolvesWith(FromDense(a), a, 1e-15);
}

TEST(IluTest, DroppedFillExample) {
  const Dense a = {{4, 1, 1}, {1, 4, 0}, {1, 0, 4}};
  // Eliminating row 1 uses the factor 1/4: the diagonal becomes 4 - 0.25 * 1 = 3.75, and position
  // (1, 2) would become -0.25 but is not in the pattern, so it stays zero. Row 2 goes the same
  // way.
  const Dense l = {{1, 0, 0}, {0.25, 1, 0}, {0.25, 0, 1}};
  const Dense u = {{4, 1, 1}, {0, 3.75, 0}, {0, 0, 3.75}};
  ExpectSolvesWith(FromDense(a), Multiply(l, u), 1e-15);
  // L*U differs from A where the fill was dropped, so the solve is not A^-1.
  const CompRow_ILUPreconditioner_double ilu(MakeRows(FromDense(a)));
  const std::vector<double> x = {1, 2, 3};
  // The incomplete factors give about (-0.05, 0.467, 0.733), the true inverse about (-0.071,
  // 0.518, 0.768), so the gap is far above the bound.
  EXPECT_GT(sparse_test::RelativeError(ToStd(ilu.solve(ToMV(x))), sparse_test::DenseSolve(a, x)),
            1e-3);
}

TEST(IluTest, DiagonalMatrixDividesByItsDiagonal) {
  const Dense a = {{2, 0, 0}, {0, -4, 0}, {0, 0, 0.5}};
  const CompRow_ILUPreconditioner_double ilu(MakeRows(FromDense(a)));
  // The diagonal holds powers of two, whose reciprocals are exact, so no tolerance is needed.
  const MV_Vector_double y = ilu.solve(ToMV({1, 1, 1}));
  EXPECT_EQ(y(0), 0.5);
  EXPECT_EQ(y(1), -0.25);
  EXPECT_EQ(y(2), 2.0);
}

// Banded matrices with a full band have no fill outside the band, so ILU(0)
// is their exact LU. Rows are stored in a scrambled order.
TEST(IluTest, ExactWhereThereIsNoFill) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> off(-1.0, 1.0);
  for (int band : {1, 2}) {
    for (int n : {1, 2, 7, 30}) {
      Dense a(n, std::vector<double>(n, 0.0));
      // The diagonal is at least 5 and at most four neighbours of size up to 1 share its row, so
      // the matrix is diagonally dominant: no pivot can vanish and the tight tolerance is fair.
      for (int i = 0; i < n; i++)
        for (int j = std::max(0, i - band); j <= std::min(n - 1, i + band); j++)
          a[i][j] = i == j ? 6.0 + off(gen) : off(gen);
      Triplets t = FromDense(a);
      std::vector<int> order(t.nz());
      // One permutation of the indices is shuffled and then applied to row, column and value
      // together, so each entry stays whole while the storage order changes.
      for (int k = 0; k < t.nz(); k++) order[k] = k;
      std::shuffle(order.begin(), order.end(), gen);
      Triplets shuffled;
      shuffled.rows = shuffled.cols = n;
      for (int k : order) shuffled.Add(t.r[k], t.c[k], t.v[k]);
      ExpectSolvesWith(shuffled, a, 1e-12);
    }
  }
}

TEST(IluTest, StoredOrderWithinARowDoesNotMatter) {
  Triplets sorted, scrambled;
  sorted.rows = sorted.cols = scrambled.rows = scrambled.cols = 3;
  const Dense a = {{5, 1, 0}, {1, 5, 1}, {2, 1, 5}};
  // The copy loop below relies on the entries being listed row by row: rows 0 and 1 hold 2 + 3 = 5
  // nonzeros, which are entries 0 to 4.
  sorted = FromDense(a);
  // Row 2 stored as column 2, column 0, column 1.
  for (int k = 0; k < 5; k++) scrambled.Add(sorted.r[k], sorted.c[k], sorted.v[k]);
  scrambled.Add(2, 2, 5);
  scrambled.Add(2, 0, 2);
  scrambled.Add(2, 1, 1);
  const CompRow_ILUPreconditioner_double p(MakeRows(sorted)), q(MakeRows(scrambled));
  const MV_Vector_double x = ToMV({1, -2, 3});
  // Equality is exact, so the order of storage must not even change the rounding.
  EXPECT_EQ(ToStd(p.solve(x)), ToStd(q.solve(x)));
  EXPECT_EQ(ToStd(p.trans_solve(x)), ToStd(q.trans_solve(x)));
}

// Plain ILU(0) on a dense copy restricted to the pattern, row by row, then
// the two substitutions: the arithmetic the preconditioner must reproduce bit
// for bit (sorted pattern, no duplicates).
std::vector<double> PlainIluSolve(Dense a, const std::vector<double>& x) {
  const int n = static_cast<int>(a.size());
  // The pattern is fixed before elimination starts. An entry that cancels to zero later still
  // belongs to it, and fill never joins it.
  std::vector<std::vector<bool>> in(n, std::vector<bool>(n));
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) in[i][j] = a[i][j] != 0.0;
  for (int i = 1; i < n; i++)
    for (int k = 0; k < i; k++) {
      if (!in[i][k]) continue;
      // Row k is above row i and already finished, so a[k][k] is its final pivot. It must not be
      // zero; nothing here checks that.
      a[i][k] = a[i][k] / a[k][k];
      for (int j = k + 1; j < n; j++)
        if (in[k][j] && in[i][j]) a[i][j] -= a[i][k] * a[k][j];
    }
  std::vector<double> y(n);
  for (int i = 0; i < n; i++) {
    // The products are summed first and subtracted once. Subtracting them one at a time would
    // round differently and break the exact comparison. L has a unit diagonal, so this pass
    // divides by nothing.
    double z = 0.0;
    for (int j = 0; j < i; j++)
      if (in[i][j]) z += a[i][j] * y[j];
    y[i] = x[i] - z;
  }
  // Going upwards lets y be reused: entries below i already hold the solution, while y[i] still
  // holds the result of the forward pass.
  for (int i = n - 1; i >= 0; i--) {
    double z = 0.0;
    for (int j = i + 1; j < n; j++)
      if (in[i][j]) z += a[i][j] * y[j];
    y[i] = (y[i] - z) / a[i][i];
  }
  return y;
}

TEST(IluTest, BitForBitWithPlainDenseIlu) {
  unsigned seed = 20;
  for (auto shape : {std::make_pair(3, 4), std::make_pair(6, 5), std::make_pair(9, 9)}) {
    const Triplets t = sparse_test::StencilSystem(seed++, shape.first, shape.second);
    const Dense a = sparse_test::ToDense(t);
    const CompRow_ILUPreconditioner_double ilu(MakeRows(t));
    for (unsigned k = 0; k < 3; k++) {
      // seed has already been advanced, so the shapes use seeds 63 to 65, 66 to 68 and 69 to 71,
      // and no right-hand side seed is repeated.
      const std::vector<double> x = sparse_test::RandomVector(seed * 3 + k, t.rows);
      EXPECT_EQ(ToStd(ilu.solve(ToMV(x))), PlainIluSolve(a, x));
    }
  }
}

TEST(IluDeathTest, MatricesThatCannotBeFactored) {
  // Row 1 stores columns 0 and 2 only, and column 1 stores nothing, so both classes miss the same
  // diagonal entry.
  const Triplets noDiagonal = Entries(3, 3, {{0, 0, 1}, {1, 0, 1}, {1, 2, 1}, {2, 2, 1}});
  EXPECT_EXIT_STDERR(CompRow_ILUPreconditioner_double{MakeRows(noDiagonal)},
                     "Error in ILU -- no diagonal entry in row 1.\n");
  EXPECT_EXIT_STDERR(CompCol_ILUPreconditioner_double{MakeColumns(noDiagonal)},
                     "Error in ILU -- no diagonal entry in column 1.\n");

  struct Case {
    Dense a;
    const char* rowText;
    const char* colText;
  };
  // The first matrix has a zero pivot from the start; in the others it appears during elimination,
  // as 1 - 1 * 1 = 0 in the last row.
  const Case cases[] = {
      {{{0, 1}, {1, 1}},
       "Error in ILU -- zero pivot in row 0.\n",
       "Error in ILU -- zero pivot in column 0.\n"},
      {{{1, 1}, {1, 1}},
       "Error in ILU -- zero pivot in row 1.\n",
       "Error in ILU -- zero pivot in column 1.\n"},
      {{{2, 0, 0}, {0, 1, 1}, {0, 1, 1}},
       "Error in ILU -- zero pivot in row 2.\n",
       "Error in ILU -- zero pivot in column 2.\n"},
  };
  for (const Case& c : cases) {
    // The added zero matters for the first case: a stored zero on the diagonal is reported as a
    // zero pivot, an absent one as a missing entry.
    Triplets t = FromDense(c.a);
    // Keep explicit zeros on the diagonal as stored entries.
    for (int i = 0; i < t.rows; i++)
      if (c.a[i][i] == 0.0) t.Add(i, i, 0.0);
    EXPECT_EXIT_STDERR(CompRow_ILUPreconditioner_double{MakeRows(t)}, c.rowText);
    EXPECT_EXIT_STDERR(CompCol_ILUPreconditioner_double{MakeColumns(t)}, c.colText);
  }

  // Both diagonal entries are present, so the shape is the only thing to complain about.
  const Triplets wide = Entries(2, 3, {{0, 0, 1}, {1, 1, 1}});
  EXPECT_EXIT_STDERR(CompRow_ILUPreconditioner_double{MakeRows(wide)},
                     "Error in ILU -- matrix is not square.\n");
  EXPECT_EXIT_STDERR(CompCol_ILUPreconditioner_double{MakeColumns(wide)},
                     "Error in ILU -- matrix is not square.\n");

  const Dense id = {{1, 0}, {0, 1}};
  const CompRow_ILUPreconditioner_double ilu(MakeRows(FromDense(id)));
  EXPECT_EXIT_STDERR(ilu.solve(MV_Vector_double(3, 1.0)),
                     "Error in ILU solve -- incompatible dimensions.\n");
}

TEST(QSortTest, SortsTheRangeAndCarriesValues) {
  std::mt19937 gen(5);
  for (int n : {0, 1, 2, 4, 5, 6, 7, 13, 50, 300}) {
    for (int range : {3, 1000}) {  // many duplicates, then mostly distinct
      // Extra elements on both sides of the range show whether the sort strays outside it.
      const int lead = 2, trail = 3;
      MV_Vector_int v(lead + n + trail);
      MV_Vector_double x(lead + n + trail);
      std::multiset<std::pair<int, double>> pairs;
      for (int i = 0; i < v.size(); i++) {
        v(i) = static_cast<int>(gen() % range);
        x(i) = static_cast<double>(gen() % 100000);
        // A multiset of pairs keeps repeated keys and ties each value to its key, so a value moved
        // to another key shows up even when the keys come out sorted.
        if (i >= lead && i < lead + n) pairs.insert({v(i), x(i)});
      }
      const MV_Vector_int v0 = v;
      const MV_Vector_double x0 = x;
      EXPECT_EQ(QSort(v, x, lead, n), 1);
      std::multiset<std::pair<int, double>> after;
      for (int i = lead; i < lead + n; i++) {
        after.insert({v(i), x(i)});
        if (i > lead) {
          EXPECT_LE(v(i - 1), v(i));
        }
      }
      EXPECT_EQ(after, pairs);
      for (int i = 0; i < lead; i++) EXPECT_EQ(v(i), v0(i));
      for (int i = lead + n; i < v.size(); i++) EXPECT_EQ(x(i), x0(i));

      MV_Vector_double d(n);
      // Subtracting 0.5 gives keys that are not whole numbers and may be negative, for the form of
      // QSort that sorts doubles alone.
      for (int i = 0; i < n; i++) d(i) = static_cast<double>(gen() % range) - 0.5;
      EXPECT_EQ(QSort(d, 0, n), 1);
      for (int i = 1; i < n; i++) {
        EXPECT_LE(d(i - 1), d(i));
      }
    }
  }
}

}  // namespace
