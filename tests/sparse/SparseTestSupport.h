// Shared helpers of the sparse-library tests: exact-message death tests, random
// sparse matrices from a fixed seed, the conversions from entry lists and
// standard vectors to the library's types and back, and plain dense reference
// computations.
#ifndef SPARSE_TEST_SUPPORT_H
#define SPARSE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CompCol_Mat_double.h"
#include "CompRow_Mat_double.h"
#include "Coord_Mat_double.h"
#include "DeathTestStreams.h"
#include "MV_Vector_double.h"

namespace sparse_test {

// A regular expression that matches exactly `text` (the whole captured stream).
inline std::string Exactly(const std::string& text) {
  std::string re = "^";
  for (char ch : text) {
    if (std::string("\\^$.|?*+()[]{}").find(ch) != std::string::npos) re += '\\';
    re += ch;
  }
  return re + "$";
}

}  // namespace sparse_test

// The statement must end the process with status 1 after writing exactly `text`
// to the named stream (Stream::Err or Stream::Out) and nothing else to it.
#define EXPECT_EXIT_WRITING(stream, statement, text) \
  EXPECT_EXIT(                                       \
      {                                              \
        KeepOnly(stream);                            \
        statement;                                   \
      },                                             \
      ::testing::ExitedWithCode(1), sparse_test::Exactly(text))
#define EXPECT_EXIT_STDERR(statement, text) EXPECT_EXIT_WRITING(Stream::Err, statement, text)
#define EXPECT_EXIT_STDOUT(statement, text) EXPECT_EXIT_WRITING(Stream::Out, statement, text)

namespace sparse_test {

struct Triplets {
  int rows = 0, cols = 0;
  std::vector<int> r, c;
  std::vector<double> v;
  int nz() const { return static_cast<int>(v.size()); }
  void Add(int i, int j, double x) {
    r.push_back(i);
    c.push_back(j);
    v.push_back(x);
  }
};

struct Entry {
  int i, j;
  double x;
};

// The rows x cols matrix of these entries, stored in this order (a position given twice is
// stored twice).
inline Triplets Entries(int rows, int cols, const std::vector<Entry>& entries) {
  Triplets t;
  t.rows = rows;
  t.cols = cols;
  for (const Entry& e : entries) t.Add(e.i, e.j, e.x);
  return t;
}

// The entries as the library's matrices (indices from 0). The library reads the
// arrays through non-const pointers, hence the copy.
inline Coord_Mat_double MakeCoord(Triplets t) {
  return Coord_Mat_double(t.rows, t.cols, t.nz(), t.v.data(), t.r.data(), t.c.data(), 0);
}
inline CompRow_Mat_double MakeRows(const Triplets& t) { return CompRow_Mat_double(MakeCoord(t)); }
inline CompCol_Mat_double MakeColumns(const Triplets& t) {
  return CompCol_Mat_double(MakeCoord(t));
}

inline MV_Vector_double ToMV(const std::vector<double>& x) {
  return MV_Vector_double(x.data(), static_cast<int>(x.size()));
}
inline std::vector<double> ToStd(const MV_Vector_double& x) {
  std::vector<double> v(x.size());
  for (int i = 0; i < x.size(); i++) v[i] = x(i);
  return v;
}

// Random entries in random order; some positions repeated, and (with
// emptyRows) every third row left empty.
inline Triplets RandomTriplets(unsigned seed, int rows, int cols, int nz, bool duplicates,
                               bool emptyRows) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> ri(0, rows - 1), ci(0, cols - 1);
  std::uniform_real_distribution<double> vd(-2.0, 2.0);
  Triplets t;
  t.rows = rows;
  t.cols = cols;
  while (t.nz() < nz) {
    int i = ri(gen);
    if (emptyRows && i % 3 == 1) continue;
    const int j = ci(gen);
    t.Add(i, j, vd(gen));
    if (duplicates && t.nz() < nz && gen() % 4 == 0) t.Add(i, j, vd(gen));
  }
  return t;
}

typedef std::vector<std::vector<double>> Dense;

inline Dense ToDense(const Triplets& t) {
  Dense a(t.rows, std::vector<double>(t.cols, 0.0));
  for (int k = 0; k < t.nz(); k++) a[t.r[k]][t.c[k]] += t.v[k];
  return a;
}

// The nonzero entries of the square matrix a, row by row, each row from left to right.
inline Triplets FromDense(const Dense& a) {
  Triplets t;
  t.rows = t.cols = static_cast<int>(a.size());
  for (int i = 0; i < t.rows; i++)
    for (int j = 0; j < t.cols; j++)
      if (a[i][j] != 0.0) t.Add(i, j, a[i][j]);
  return t;
}

inline std::vector<double> DenseProduct(const Dense& a, const std::vector<double>& x,
                                        bool transposed) {
  const size_t m = a.size(), n = m ? a[0].size() : 0;
  std::vector<double> y(transposed ? n : m, 0.0);
  for (size_t i = 0; i < m; i++)
    for (size_t j = 0; j < n; j++) {
      if (transposed)
        y[j] += a[i][j] * x[i];
      else
        y[i] += a[i][j] * x[j];
    }
  return y;
}

// Solves a x = b by Gaussian elimination with partial pivoting.
inline std::vector<double> DenseSolve(Dense a, std::vector<double> b) {
  const int n = static_cast<int>(a.size());
  for (int k = 0; k < n; k++) {
    int piv = k;
    for (int i = k + 1; i < n; i++)
      if (std::fabs(a[i][k]) > std::fabs(a[piv][k])) piv = i;
    std::swap(a[k], a[piv]);
    std::swap(b[k], b[piv]);
    for (int i = k + 1; i < n; i++) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j < n; j++) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (int i = n - 1; i >= 0; i--) {
    double s = b[i];
    for (int j = i + 1; j < n; j++) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

inline std::vector<double> RandomVector(unsigned seed, int n) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> x(n);
  for (double& e : x) e = d(gen);
  return x;
}

// Largest |a - b| relative to the largest |b| (1 when b is all zero).
inline double RelativeError(const std::vector<double>& a, const std::vector<double>& b) {
  double err = 0, scale = 1;
  for (size_t i = 0; i < b.size(); i++) {
    err = std::max(err, std::fabs(a[i] - b[i]));
    scale = std::max(scale, std::fabs(b[i]));
  }
  return err / scale;
}

// 8-neighbour stencils on small grids, rows normalised like the envelope
// systems, a few rows reduced to their diagonal, off-diagonals before the
// diagonal in each row.
inline Triplets StencilSystem(unsigned seed, int rows, int cols) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> w(0.01, 1.0);
  Triplets t;
  t.rows = t.cols = rows * cols;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) {
      const int i = r * cols + c;
      if (gen() % 7 != 0) {
        std::vector<std::pair<int, double>> row;
        double sum = 0;
        for (int dr = -1; dr <= 1; dr++)
          for (int dc = -1; dc <= 1; dc++) {
            const int l = r + dr, m = c + dc;
            if ((dr || dc) && l >= 0 && l < rows && m >= 0 && m < cols) {
              row.push_back({l * cols + m, w(gen)});
              sum += row.back().second;
            }
          }
        for (auto& e : row) t.Add(i, e.first, -e.second * (1.0 / sum) * 0.9);
      }
      t.Add(i, i, 1.0);
    }
  return t;
}

}  // namespace sparse_test

#endif
