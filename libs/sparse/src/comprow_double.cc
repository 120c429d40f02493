// Compressed-row matrix: construction, conversions (counting sorts that keep
// the order of the source within a row), lookup, products through dcsrmm_,
// text form.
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

CompRow_Mat_double::CompRow_Mat_double() : base_(0), nz_(0), dim_{0, 0} {}

// Member-wise, in copying and in assignment: every vector an owning copy.
CompRow_Mat_double::CompRow_Mat_double(const CompRow_Mat_double&) = default;

CompRow_Mat_double::CompRow_Mat_double(int M, int N, int nz, double* val, int* r, int* c, int base)
    : val_(val, nz), rowptr_(r, M + 1), colind_(c, nz), base_(base), nz_(nz), dim_{M, N} {}

CompRow_Mat_double::CompRow_Mat_double(int M, int N, int nz, const MV_Vector_double& val,
                                       const MV_Vector_int& r, const MV_Vector_int& c, int base)
    : val_(val), rowptr_(r), colind_(c), base_(base), nz_(nz), dim_{M, N} {}

CompRow_Mat_double::CompRow_Mat_double(const Coord_Mat_double& CO)
    : val_(CO.NumNonzeros()),
      rowptr_(CO.dim(0) + 1),
      colind_(CO.NumNonzeros()),
      base_(CO.base()),
      nz_(CO.NumNonzeros()),
      dim_{CO.dim(0), CO.dim(1)} {
  MV_Vector_int tally = sparse_detail::LineCursors(
      dim_[0], nz_, [&CO](int k) { return CO.row_ind(k); }, rowptr_);
  for (int k = 0; k < nz_; k++) {
    const int q = tally(CO.row_ind(k))++;
    val_(q) = CO.val(k);
    colind_(q) = CO.col_ind(k);
  }
}

CompRow_Mat_double::CompRow_Mat_double(const CompCol_Mat_double& C)
    : val_(C.NumNonzeros()),
      rowptr_(C.dim(0) + 1),
      colind_(C.NumNonzeros()),
      base_(C.base()),
      nz_(C.NumNonzeros()),
      dim_{C.dim(0), C.dim(1)} {
  const int M = dim_[0];
  const int N = dim_[1];
  MV_Vector_int tally = sparse_detail::LineCursors(
      M, nz_, [&C](int k) { return C.row_ind(k); }, rowptr_);
  int p = 0;
  for (int j = 0; j < N; j++) {
    for (; p < C.col_ptr(j + 1); p++) {
      const int q = tally(C.row_ind(p))++;
      val_(q) = C.val(p);
      colind_(q) = j;
    }
  }
}

CompRow_Mat_double& CompRow_Mat_double::operator=(const CompRow_Mat_double&) = default;

CompRow_Mat_double& CompRow_Mat_double::newsize(int M, int N, int nz) {
  dim_[0] = M;
  dim_[1] = N;
  nz_ = nz;
  val_.newsize(nz);
  rowptr_.newsize(M + 1);
  colind_.newsize(nz);
  return *this;
}

double CompRow_Mat_double::operator()(int i, int j) const {
  // Out of bounds is reported but not fatal: the lookup answers 0.0.
  if (i < 0 || j < 0 || i >= dim_[0] || j >= dim_[1]) return sparse_detail::ReportOutOfBounds();
  const int p = sparse_detail::FindInLine(rowptr_, colind_, i, j);
  return p < 0 ? 0.0 : val_(p);
}

double& CompRow_Mat_double::set(int i, int j) {
  // A position outside the matrix is not in the structure either; testing the
  // bounds first keeps the search inside rowptr_.
  if (i >= 0 && j >= 0 && i < dim_[0] && j < dim_[1]) {
    const int p = sparse_detail::FindInLine(rowptr_, colind_, i, j);
    if (p >= 0) return val_(p);
  }
  sparse_detail::FailNotInStructure(i, j);
}

MV_Vector_double CompRow_Mat_double::operator*(const MV_Vector_double& x) const {
  const int M = dim_[0];
  const int N = dim_[1];
  if (x.size() != N) sparse_detail::Fail("Error in CompRow Matvec -- incompatible dimensions.");
  // beta = 0 lets the kernel write every element of the new vector without reading it first;
  // the sums start at +0.0, as they would from a zero-filled result.
  MV_Vector_double result(M);
  // The kernels never read their work array, so none is allocated for them.
  const int descra[3] = {0, 0, 0};
  dcsrmm_(0, M, 1, N, 1.0, descra, Data(val_), Data(colind_), Data(rowptr_), AdvancedByOne(Data(x)),
          N, 0.0, Data(result), M, nullptr, M);
  return result;
}

MV_Vector_double CompRow_Mat_double::trans_mult(const MV_Vector_double& x) const {
  const int M = dim_[0];
  const int N = dim_[1];
  if (x.size() != M) sparse_detail::Fail("Error in CompRow trans_mult -- incompatible dimensions.");
  MV_Vector_double result(N, 0.0);
  const int descra[3] = {0, 0, 0};
  dcsrmm_(1, N, 1, M, 1.0, descra, Data(val_), Data(colind_), Data(rowptr_), Data(x), M, 1.0,
          AdvancedByOne(Data(result)), N, nullptr, N);
  return result;
}

std::ostream& operator<<(std::ostream& s, const CompRow_Mat_double& A) {
  sparse_detail::MatrixTextWriter out(s, A.dim(0), A.dim(1));
  for (int i = 0; i < A.dim(0); i++)
    for (int p = A.row_ptr(i); p < A.row_ptr(i + 1); p++) out.Entry(i, A.col_ind(p), A.val(p));
  out.Finish(A);
  return s;
}
