// Product kernels dcsrmm_, dcscmm_, dcoomm_ and their single-precision twins:
// the worked examples, then every storage, orientation, base and scaling
// against a plain dense product.
#include <cmath>
#include <limits>

#include "SparseTestSupport.h"
#include "spblas.h"

namespace {

using sparse_test::Dense;
using sparse_test::Triplets;

const int kGeneral[3] = {0, 0, 0};

TEST(ProductKernelTest, WorkedExamples) {
  const double val[2] = {5, 7};
  const int pntr1[3] = {1, 2, 3}, indx1[2] = {2, 1};
  const int pntr0[3] = {0, 1, 2}, indx0[2] = {1, 0};
  double b[2] = {1, 2}, work[2];
  struct Case {
    const char* name;
    int transa;
    const int* pntr;
    const int* indx;
    bool advanceB, advanceC;
    double c0, c1;
  };
  const Case cases[] = {
      {"one-based", 0, pntr1, indx1, false, false, 10, 7},
      {"zero-based, b advanced", 0, pntr0, indx0, true, false, 10, 7},
      {"transposed", 1, pntr1, indx1, false, false, 14, 5},
      {"transposed, zero-based, c advanced", 2, pntr0, indx0, false, true, 14, 5},
      {"transa 7 is no transpose", 7, pntr1, indx1, false, false, 10, 7},
  };
  for (const Case& k : cases) {
    double c[2] = {0, 0};
    dcsrmm_(k.transa, 2, 1, 2, 1.0, kGeneral, val, k.indx, k.pntr, k.advanceB ? b + 1 : b, 2, 1.0,
            k.advanceC ? c + 1 : c, 2, work, 2);
    EXPECT_EQ(c[0], k.c0) << k.name;
    EXPECT_EQ(c[1], k.c1) << k.name;
  }
}

TEST(ProductKernelTest, BetaAndAlphaScaling) {
  const double val[2] = {5, 7};
  const int pntr[3] = {1, 2, 3}, indx[2] = {2, 1};
  const double b[2] = {1, 2};
  double work[2];
  const double inf = std::numeric_limits<double>::infinity();
  double c[2] = {inf, std::nan("")};
  dcsrmm_(0, 2, 1, 2, 1.0, kGeneral, val, indx, pntr, b, 2, 0.0, c, 2, work, 2);
  EXPECT_EQ(c[0], 10);
  EXPECT_EQ(c[1], 7);

  double d[2] = {3, -4};
  dcsrmm_(0, 2, 1, 2, 0.0, kGeneral, val, indx, pntr, b, 2, 2.0, d, 2, work, 2);
  EXPECT_EQ(d[0], 6);
  EXPECT_EQ(d[1], -8);

  // Coordinates, two right-hand columns: each column of C from its own column of B.
  const int ri[2] = {1, 2}, ci[2] = {2, 1};
  const double bb[4] = {1, 2, 10, 20};
  double cc[4] = {0, 0, 0, 0};
  dcoomm_(0, 2, 2, 2, 1.0, kGeneral, val, ri, ci, 2, bb, 2, 1.0, cc, 2, work, 2);
  EXPECT_EQ(cc[0], 10);
  EXPECT_EQ(cc[1], 7);
  EXPECT_EQ(cc[2], 100);
  EXPECT_EQ(cc[3], 70);
}

// Raw compressed arrays of a triplet list, with a chosen base (0 or 1).
struct Compressed {
  std::vector<int> ptr, ind;
  std::vector<double> val;
};

Compressed Compress(const Triplets& t, bool byRow, int base) {
  const int n = byRow ? t.rows : t.cols;
  Compressed out;
  out.ptr.assign(n + 1, 0);
  for (int k = 0; k < t.nz(); k++) out.ptr[(byRow ? t.r[k] : t.c[k]) + 1]++;
  for (int i = 0; i < n; i++) out.ptr[i + 1] += out.ptr[i];
  std::vector<int> next(out.ptr.begin(), out.ptr.end() - 1);
  out.ind.resize(t.nz());
  out.val.resize(t.nz());
  for (int k = 0; k < t.nz(); k++) {
    const int q = next[byRow ? t.r[k] : t.c[k]]++;
    out.ind[q] = (byRow ? t.c[k] : t.r[k]) + base;
    out.val[q] = t.v[k];
  }
  for (int& p : out.ptr) p += base;
  return out;
}

// C := beta*C + alpha*op(A)*B, dense, n columns with leading dimensions. The
// scaling applies to the m by n block at the pointer passed, which starts
// cShift elements into c when the caller advanced it.
std::vector<double> DenseReference(const Dense& a, bool transposed, int n, double alpha,
                                   const std::vector<double>& b, int ldb, double beta,
                                   std::vector<double> c, int ldc, int cShift) {
  const int rows = static_cast<int>(a.size()), cols = rows ? a[0].size() : 0;
  const int m = transposed ? cols : rows, k = transposed ? rows : cols;
  for (int l = 0; l < n; l++) {
    for (int i = 0; i < m; i++) c[cShift + l * ldc + i] *= beta;
    for (int i = 0; i < m; i++) {
      double s = 0;
      for (int j = 0; j < k; j++) s += (transposed ? a[j][i] : a[i][j]) * b[l * ldb + j];
      c[l * ldc + i] += alpha * s;
    }
  }
  return c;
}

enum class Storage { Rows, Columns, Coordinates };

TEST(ProductKernelTest, MatchesDenseProduct) {
  struct Shape {
    int rows, cols, nz;
    bool duplicates, emptyRows;
  };
  const Shape shapes[] = {{7, 5, 20, true, false},
                          {6, 9, 25, false, true},
                          {12, 12, 40, true, true},
                          {3, 4, 0, false, false}};
  unsigned seed = 1;
  for (const Shape& s : shapes) {
    const Triplets t =
        sparse_test::RandomTriplets(seed++, s.rows, s.cols, s.nz, s.duplicates, s.emptyRows);
    const Dense a = sparse_test::ToDense(t);
    for (Storage storage : {Storage::Rows, Storage::Columns, Storage::Coordinates})
      for (int base : {0, 1})
        for (int transa : {0, 1})
          for (double alpha : {1.0, -0.5})
            for (double beta : {0.0, 1.0, 2.0}) {
              const bool tr = transa == 1;
              const int m = tr ? s.cols : s.rows, k = tr ? s.rows : s.cols, n = 2;
              const int ldb = k + 1, ldc = m + 2;
              const std::vector<double> b = sparse_test::RandomVector(seed * 7, ldb * n);
              std::vector<double> c = sparse_test::RandomVector(seed * 11, ldc * n);
              std::vector<double> work(m);
              // Zero-based arrays need the dense operands addressed through
              // indices advanced by one element; one-based arrays pass them as
              // they are. Loop counters address offset i directly.
              const int shift = base == 0 ? 1 : 0;
              const bool cThroughIndex =
                  storage == Storage::Coordinates || ((storage == Storage::Rows) == tr);
              const std::vector<double> expected =
                  DenseReference(a, tr, n, alpha, b, ldb, beta, c, ldc, cThroughIndex ? shift : 0);
              if (storage == Storage::Coordinates) {
                std::vector<int> ri(t.r), ci(t.c);
                for (int& x : ri) x += base;
                for (int& x : ci) x += base;
                dcoomm_(transa, m, n, k, alpha, kGeneral, t.v.data(), ri.data(), ci.data(), t.nz(),
                        b.data() + shift, ldb, beta, c.data() + shift, ldc, work.data(), m);
              } else {
                const bool byRow = storage == Storage::Rows;
                const Compressed cmp = Compress(t, byRow, base);
                // The kernel walks compressed rows when (rows, no transpose) or
                // (columns, transpose): then C is addressed by the loop and B
                // through the indices; otherwise the reverse.
                const bool rowWalk = byRow != tr;
                const double* bp = b.data() + (rowWalk ? shift : 0);
                double* cp = c.data() + (rowWalk ? 0 : shift);
                (byRow ? dcsrmm_ : dcscmm_)(transa, m, n, byRow ? s.rows : s.cols, alpha, kGeneral,
                                            cmp.val.data(), cmp.ind.data(), cmp.ptr.data(), bp, ldb,
                                            beta, cp, ldc, work.data(), m);
              }
              EXPECT_LT(sparse_test::RelativeError(c, expected), 1e-13)
                  << "storage " << static_cast<int>(storage) << " base " << base << " transa "
                  << transa << " alpha " << alpha << " beta " << beta << " shape " << s.rows << "x"
                  << s.cols;
            }
  }
}

// beta = 0 over a C full of garbage gives the very bits of beta = 1 over a zero-filled C: the
// row sums start at +0.0 either way, also for an empty row and for a row whose terms are -0.0.
TEST(ProductKernelTest, BetaZeroMatchesAddingIntoZerosBitForBit) {
  const double val[4] = {-0.0, 3.5, -1.25, 1e-300};
  const int pntr[5] = {1, 2, 2, 4, 5}, indx[4] = {1, 2, 3, 1};  // row 1 is empty
  const double b[3] = {2.0, -4.0, 8.0};
  double work[4];
  const double nan = std::nan("");
  double garbage[4] = {nan, -7.0, std::numeric_limits<double>::infinity(), nan};
  double zeros[4] = {0.0, 0.0, 0.0, 0.0};
  dcsrmm_(0, 4, 1, 3, 1.0, kGeneral, val, indx, pntr, b, 3, 0.0, garbage, 4, work, 4);
  dcsrmm_(0, 4, 1, 3, 1.0, kGeneral, val, indx, pntr, b, 3, 1.0, zeros, 4, work, 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(std::signbit(garbage[i]), std::signbit(zeros[i])) << "row " << i;
    EXPECT_EQ(garbage[i], zeros[i]) << "row " << i;
  }
  EXPECT_FALSE(std::signbit(garbage[0]));  // +0.0 + (-0.0 * 2) is +0.0
}

// B inside C: every term must see the updates made before it, exactly as the
// plain loops of the kernels make them (no element of C held back in a register).
TEST(ProductKernelTest, OverlappingOperandsFollowThePlainLoops) {
  const Triplets t = sparse_test::RandomTriplets(77, 6, 6, 20, true, false);
  std::vector<int> ri(t.r), ci(t.c);
  for (int& x : ri) x += 1;
  for (int& x : ci) x += 1;
  const Compressed rows = Compress(t, true, 1);
  const std::vector<double> start = sparse_test::RandomVector(78, 6);
  double work[6];

  std::vector<double> expected = start, c = start;
  for (int e = 0; e < t.nz(); e++) expected[ri[e] - 1] += expected[ci[e] - 1] * t.v[e];
  dcoomm_(0, 6, 1, 6, 1.0, kGeneral, t.v.data(), ri.data(), ci.data(), t.nz(), c.data(), 6, 1.0,
          c.data(), 6, work, 6);
  EXPECT_EQ(c, expected);

  expected = start;
  c = start;
  for (int i = 0; i < 6; i++) {
    double z = expected[i];
    for (int p = rows.ptr[i] - 1; p < rows.ptr[i + 1] - 1; p++)
      z += rows.val[p] * expected[rows.ind[p] - 1];
    expected[i] = z;
  }
  dcsrmm_(0, 6, 1, 6, 1.0, kGeneral, rows.val.data(), rows.ind.data(), rows.ptr.data(), c.data(), 6,
          1.0, c.data(), 6, work, 6);
  EXPECT_EQ(c, expected);
}

TEST(ProductKernelTest, SinglePrecisionTwinsComputeInFloat) {
  const float val[2] = {5, 7};
  const int pntr[3] = {1, 2, 3}, indx[2] = {2, 1}, ri[2] = {1, 2};
  const float b[2] = {1, 2};
  float work[2];
  float c[2] = {1, 1};
  scsrmm_(0, 2, 1, 2, 1.0f, kGeneral, val, indx, pntr, b, 2, 2.0f, c, 2, work, 2);
  EXPECT_EQ(c[0], 12);
  EXPECT_EQ(c[1], 9);
  float d[2] = {0, 0};
  scscmm_(0, 2, 1, 2, 1.0f, kGeneral, val, indx, pntr, b, 2, 0.0f, d, 2, work, 2);
  // As compressed columns: column 0 holds 5 at row 2, column 1 holds 7 at row 1.
  EXPECT_EQ(d[0], 14);
  EXPECT_EQ(d[1], 5);
  float e[2] = {0, 0};
  scoomm_(1, 2, 1, 2, 1.0f, kGeneral, val, ri, indx, 2, b, 2, 1.0f, e, 2, work, 2);
  EXPECT_EQ(e[0], 14);
  EXPECT_EQ(e[1], 5);
  // Float products: 0.1f * 3 rounds in float.
  const float third[1] = {0.1f};
  const int one[2] = {1, 2}, col[1] = {1};
  const float three[1] = {3};
  float f[1] = {0};
  scsrmm_(0, 1, 1, 1, 1.0f, kGeneral, third, col, one, three, 1, 1.0f, f, 1, work, 1);
  EXPECT_EQ(f[0], 0.1f * 3.0f);
}

TEST(ProductKernelDeathTest, GeneralMatrixOnly) {
  const int bad[3] = {1, 0, 0};
  const double val[1] = {1};
  const int p[2] = {1, 2}, i[1] = {1};
  double b[1] = {1}, c[1] = {0}, w[1];
  const float fval[1] = {1};
  float fb[1] = {1}, fc[1] = {0}, fw[1];
  EXPECT_EXIT_STDERR(dcsrmm_(0, 1, 1, 1, 1.0, bad, val, i, p, b, 1, 1.0, c, 1, w, 1),
                     "Must have general matrix\n");
  EXPECT_EXIT_STDERR(dcscmm_(0, 1, 1, 1, 1.0, bad, val, i, p, b, 1, 1.0, c, 1, w, 1),
                     "Must have general matrix\n");
  EXPECT_EXIT_STDERR(dcoomm_(0, 1, 1, 1, 1.0, bad, val, i, i, 1, b, 1, 1.0, c, 1, w, 1),
                     "Must have general matrix\n");
  EXPECT_EXIT_STDERR(scsrmm_(0, 1, 1, 1, 1.0f, bad, fval, i, p, fb, 1, 1.0f, fc, 1, fw, 1),
                     "Must have general matrix\n");
  EXPECT_EXIT_STDERR(scscmm_(0, 1, 1, 1, 1.0f, bad, fval, i, p, fb, 1, 1.0f, fc, 1, fw, 1),
                     "Must have general matrix\n");
  EXPECT_EXIT_STDERR(scoomm_(0, 1, 1, 1, 1.0f, bad, fval, i, i, 1, fb, 1, 1.0f, fc, 1, fw, 1),
                     "Must have general matrix\n");
}

}  // namespace
