// Coordinate-storage matrix: construction, expansion from compressed storage,
// lookup, products through dcoomm_, text form.
#include <ostream>

#include "CompCol_Mat_double.h"
#include "CompRow_Mat_double.h"
#include "Coord_Mat_double.h"
#include "matrix_text.h"
#include "sparse_error.h"
#include "spblas.h"

using sparse_detail::AdvancedByOne;
using sparse_detail::Data;

// Keeps a sparse matrix as three parallel arrays, where slot k holds one entry's value, row and
// column. No order among the entries is needed, so lookup and set scan from the front and the
// products pass the entry count to the kernel in place of line pointers. Expanding a compressed
// matrix copies its slots one for one and writes out the index that the pointers only imply.
Coord_Mat_double::Coord_Mat_double() : base_(0), nz_(0), dim_{0, 0} {}

// Member-wise, in copying and in assignment: every vector an owning copy.
Coord_Mat_double::Coord_Mat_double(const Coord_Mat_double&) = default;

Coord_Mat_double::Coord_Mat_double(int M, int N, int nz, double* val, int* r, int* c, int base)
    : val_(val, nz), rowind_(r, nz), colind_(c, nz), base_(base), nz_(nz), dim_{M, N} {}

// Entries keep their positions; row p of the expansion is the row whose
// pointer range holds p.
Coord_Mat_double::Coord_Mat_double(const CompRow_Mat_double& R)
    : val_(R.NumNonzeros()),
      rowind_(R.NumNonzeros()),
      colind_(R.NumNonzeros()),
      base_(R.base()),
      nz_(R.NumNonzeros()),
      dim_{R.dim(0), R.dim(1)} {
  // With row pointers 0, 2, 2, 3, slots 0 and 1 get row 0, the pass for row 1 does nothing, and
  // slot 2 gets row 2. Here i is the end pointer's index, one above the row, hence i - 1.
  int p = 0;
  for (int i = 1; i <= dim_[0]; i++) {
    for (; p < R.row_ptr(i); p++) {
      val_(p) = R.val(p);
      colind_(p) = R.col_ind(p);
      rowind_(p) = i - 1;
    }
  }
}

Coord_Mat_double::Coord_Mat_double(const CompCol_Mat_double& C)
    : val_(C.NumNonzeros()),
      rowind_(C.NumNonzeros()),
      colind_(C.NumNonzeros()),
      base_(C.base()),
      nz_(C.NumNonzeros()),
      dim_{C.dim(0), C.dim(1)} {
  // Same walk along columns: the row index is copied and the column is derived from the pointer
  // range.
  int p = 0;
  for (int j = 1; j <= dim_[1]; j++) {
    for (; p < C.col_ptr(j); p++) {
      val_(p) = C.val(p);
      rowind_(p) = C.row_ind(p);
      colind_(p) = j - 1;
    }
  }
}

Coord_Mat_double& Coord_Mat_double::operator=(const Coord_Mat_double&) = default;

// base_ is left as it was; the three arrays must keep equal lengths, since one k indexes them all.
Coord_Mat_double& Coord_Mat_double::newsize(int M, int N, int nz) {
  dim_[0] = M;
  dim_[1] = N;
  nz_ = nz;
  val_.newsize(nz);
  rowind_.newsize(nz);
  colind_.newsize(nz);
  return *this;
}

// Costs up to nz_ comparisons. Where a position is stored twice, the first entry is returned,
// although the products take in both.
double Coord_Mat_double::operator()(int i, int j) const {
  if (i < 0 || j < 0 || i >= dim_[0] || j >= dim_[1])
    sparse_detail::Fail("Array accessing exception -- out of bounds.");
  for (int k = 0; k < nz_; k++)
    if (rowind_(k) == i && colind_(k) == j) return val_(k);
  return 0.0;
}

// No bounds test is needed to search: i and j are only compared with stored indices, never used as
// subscripts. A position without an entry ends in the failure call, as nothing is inserted.
double& Coord_Mat_double::set(int i, int j) {
  for (int k = 0; k < nz_; k++)
    if (rowind_(k) == i && colind_(k) == j) return val_(k);
  sparse_detail::FailNotInStructure(i, j);
}

MV_Vector_double Coord_Mat_double::operator*(const MV_Vector_double& x) const {
  const int M = dim_[0];
  const int N = dim_[1];
  if (x.size() != N) sparse_detail::Fail("Error in Coord Matvec -- incompatible dimensions.");
  MV_Vector_double result(M, 0.0);
  // The kernels never read their work array, so none is allocated for them.
  const int descra[3] = {0, 0, 0};
  // Both vectors go through AdvancedByOne because each is addressed by a stored index, x by
  // colind_ and the result by rowind_.
  dcoomm_(0, M, 1, N, 1.0, descra, Data(val_), Data(rowind_), Data(colind_), nz_,
          AdvancedByOne(Data(x)), N, 1.0, AdvancedByOne(Data(result)), M, nullptr, M);
  return result;
}

MV_Vector_double Coord_Mat_double::trans_mult(const MV_Vector_double& x) const {
  const int M = dim_[0];
  const int N = dim_[1];
  if (x.size() != M) sparse_detail::Fail("Error in Coord trans_mult -- incompatible dimensions.");
  MV_Vector_double result(N, 0.0);
  const int descra[3] = {0, 0, 0};
  // The index arrays keep their order; the leading 1 asks for the transpose, and only the sizes
  // trade places.
  dcoomm_(1, N, 1, M, 1.0, descra, Data(val_), Data(rowind_), Data(colind_), nz_,
          AdvancedByOne(Data(x)), M, 1.0, AdvancedByOne(Data(result)), N, nullptr, N);
  return result;
}

std::ostream& operator<<(std::ostream& s, const Coord_Mat_double& A) {
  sparse_detail::MatrixTextWriter out(s, A.dim(0), A.dim(1));
  // Entries are written in storage order, so duplicates appear separately.
  for (int k = 0; k < A.NumNonzeros(); k++) out.Entry(A.row_ind(k), A.col_ind(k), A.val(k));
  out.Finish(A);
  return s;
}
