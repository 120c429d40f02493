// Compressed-column matrix: the mirror image of the compressed-row class, with
// products through dcscmm_.
#include <ostream>

#include "CompCol_Mat_double.h"
#include "CompRow_Mat_double.h"
#include "Coord_Mat_double.h"
#include "compressed_lines.h"
#include "matrix_text.h"
#include "sparse_error.h"
#include "spblas.h"

using sparse_detail::AdvancedByOne;
using sparse_detail::Data;

// Keeps a sparse matrix by columns, with colptr_ bounding each column's slice of the parallel
// arrays val_ and rowind_. The converting constructors let LineCursors fill colptr_ first, then
// drop each source entry at its column's cursor. Lookup and set share one search through a single
// column, while both products check the vector length before handing the arrays to the same
// kernel.
CompCol_Mat_double::CompCol_Mat_double() : base_(0), nz_(0), dim_{0, 0} {}

// Member-wise, in copying and in assignment: every vector an owning copy.
CompCol_Mat_double::CompCol_Mat_double(const CompCol_Mat_double&) = default;

CompCol_Mat_double::CompCol_Mat_double(int M, int N, int nz, double* val, int* r, int* c, int base)
    : val_(val, nz), rowind_(r, nz), colptr_(c, N + 1), base_(base), nz_(nz), dim_{M, N} {}

CompCol_Mat_double::CompCol_Mat_double(int M, int N, int nz, const MV_Vector_double& val,
                                       const MV_Vector_int& r, const MV_Vector_int& c, int base)
    : val_(val), rowind_(r), colptr_(c), base_(base), nz_(nz), dim_{M, N} {}

// Counting sort by column; within a column the coordinate order is kept.
CompCol_Mat_double::CompCol_Mat_double(const Coord_Mat_double& CO)
    : val_(CO.NumNonzeros()),
      rowind_(CO.NumNonzeros()),
      colptr_(CO.dim(1) + 1),
      base_(CO.base()),
      nz_(CO.NumNonzeros()),
      dim_{CO.dim(0), CO.dim(1)} {
  // For entries in columns 2, 0, 2 of a three-column matrix, colptr_ becomes 0, 1, 1, 3 and the
  // entries land in slots 1, 0 and 2; column 1 stays empty.
  MV_Vector_int tally = sparse_detail::LineCursors(
      dim_[1], nz_, [&CO](int k) { return CO.col_ind(k); }, colptr_);
  for (int k = 0; k < nz_; k++) {
    const int q = tally(CO.col_ind(k))++;
    val_(q) = CO.val(k);
    rowind_(q) = CO.row_ind(k);
  }
}

// Rows are walked in order, so each column comes out in ascending row order.
CompCol_Mat_double::CompCol_Mat_double(const CompRow_Mat_double& R)
    : val_(R.NumNonzeros()),
      rowind_(R.NumNonzeros()),
      colptr_(R.dim(1) + 1),
      base_(R.base()),
      nz_(R.NumNonzeros()),
      dim_{R.dim(0), R.dim(1)} {
  const int M = dim_[0];
  MV_Vector_int tally = sparse_detail::LineCursors(
      dim_[1], nz_, [&R](int k) { return R.col_ind(k); }, colptr_);
  // p runs on across rows instead of restarting, so an empty row passes without a step.
  int p = 0;
  for (int i = 0; i < M; i++) {
    for (; p < R.row_ptr(i + 1); p++) {
      const int q = tally(R.col_ind(p))++;
      val_(q) = R.val(p);
      rowind_(q) = i;
    }
  }
}

CompCol_Mat_double& CompCol_Mat_double::operator=(const CompCol_Mat_double&) = default;

// Sets sizes only: base_ is kept, and the caller has to fill pointers, indices and values before a
// lookup or product.
CompCol_Mat_double& CompCol_Mat_double::newsize(int M, int N, int nz) {
  dim_[0] = M;
  dim_[1] = N;
  nz_ = nz;
  val_.newsize(nz);
  rowind_.newsize(nz);
  colptr_.newsize(N + 1);
  return *this;
}

// A position with no entry reads as 0.0. If a column stores the same row twice, the first entry
// answers, not the sum.
double CompCol_Mat_double::operator()(int i, int j) const {
  if (i < 0 || j < 0 || i >= dim_[0] || j >= dim_[1]) return sparse_detail::ReportOutOfBounds();
  const int p = sparse_detail::FindInLine(colptr_, rowind_, j, i);
  return p < 0 ? 0.0 : val_(p);
}

// Reaches stored entries only and never inserts one. The reference points into val_, so it must
// not be kept across a resize.
double& CompCol_Mat_double::set(int i, int j) {
  if (i >= 0 && j >= 0 && i < dim_[0] && j < dim_[1]) {
    const int p = sparse_detail::FindInLine(colptr_, rowind_, j, i);
    if (p >= 0) return val_(p);
  }
  sparse_detail::FailNotInStructure(i, j);
}

MV_Vector_double CompCol_Mat_double::operator*(const MV_Vector_double& x) const {
  const int M = dim_[0];
  const int N = dim_[1];
  if (x.size() != N) sparse_detail::Fail("Error in CompCol Matvec -- incompatible dimensions.");
  // With beta at 1.0 the kernel adds to this vector, so it has to start at zero.
  MV_Vector_double result(M, 0.0);
  // The kernels never read their work array, so none is allocated for them.
  const int descra[3] = {0, 0, 0};
  dcscmm_(0, M, 1, N, 1.0, descra, Data(val_), Data(rowind_), Data(colptr_), Data(x), N, 1.0,
          AdvancedByOne(Data(result)), M, nullptr, M);
  return result;
}

MV_Vector_double CompCol_Mat_double::trans_mult(const MV_Vector_double& x) const {
  const int M = dim_[0];
  const int N = dim_[1];
  if (x.size() != M) sparse_detail::Fail("Error in CompCol trans_mult -- incompatible dimensions.");
  MV_Vector_double result(N, 0.0);
  const int descra[3] = {0, 0, 0};
  // The transposed product yields N results from M inputs, hence the swapped sizes. AdvancedByOne
  // goes to the vector that rowind_ addresses: the result in operator*, x here.
  dcscmm_(1, N, 1, M, 1.0, descra, Data(val_), Data(rowind_), Data(colptr_), AdvancedByOne(Data(x)),
          M, 1.0, Data(result), N, nullptr, N);
  return result;
}

std::ostream& operator<<(std::ostream& s, const CompCol_Mat_double& A) {
  sparse_detail::MatrixTextWriter out(s, A.dim(0), A.dim(1));
  for (int j = 0; j < A.dim(1); j++)
    for (int p = A.col_ptr(j); p < A.col_ptr(j + 1); p++) out.Entry(A.row_ind(p), j, A.val(p));
  out.Finish(A);
  return s;
}
