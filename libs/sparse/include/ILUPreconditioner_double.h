// Incomplete LU factorisation without fill-in, ILU(0): A ~ L*U with L unit lower
// triangular (diagonal implied, not stored) and U upper triangular, both with
// exactly the sparsity pattern of A. The factors are computed once at
// construction; solve(x) returns U^-1 * L^-1 * x through the triangular kernels.
//
// A must be square and store its diagonal in every row (column); a missing
// diagonal entry or a zero pivot ends the process with a message naming the
// row (column), so that no solve ever divides by zero.
//
// The row-oriented factors of a large system are built on a team of up to
// the given number of threads (the process's default count when none is
// given); the factors, the messages and the row they name are those of one
// thread.
#ifndef ILUPRECONDITIONER_DOUBLE_H
#define ILUPRECONDITIONER_DOUBLE_H

#include "CompCol_Mat_double.h"
#include "CompRow_Mat_double.h"
#include "MV_Vector_double.h"
#include "MV_Vector_int.h"
#include "QSort_double.h"
#include "ThreadCount.h"

// Row-oriented factors; within every factor row the columns ascend, so U's
// diagonal is the first entry of its row.
class CompRow_ILUPreconditioner_double {
 private:
  MV_Vector_double l_val_;
  MV_Vector_int l_rowptr_;
  MV_Vector_int l_colind_;
  int l_nz_;

  MV_Vector_double u_val_;
  MV_Vector_int u_rowptr_;
  MV_Vector_int u_colind_;
  int u_nz_;

  int dim_[2];

 public:
  CompRow_ILUPreconditioner_double(const CompRow_Mat_double& A);
  CompRow_ILUPreconditioner_double(const CompRow_Mat_double& A, ThreadCount threads);
  ~CompRow_ILUPreconditioner_double() = default;

  MV_Vector_double solve(const MV_Vector_double& x) const;
  MV_Vector_double trans_solve(const MV_Vector_double& x) const;
  // The same solve into y, which must have x's length and share no storage
  // with x; nothing is allocated.
  void solve(const MV_Vector_double& x, MV_Vector_double& y) const;

  // Read-only views of the factors (for inspection and comparison).
  const MV_Vector_double& l_val() const { return l_val_; }
  const MV_Vector_int& l_rowptr() const { return l_rowptr_; }
  const MV_Vector_int& l_colind() const { return l_colind_; }
  const MV_Vector_double& u_val() const { return u_val_; }
  const MV_Vector_int& u_rowptr() const { return u_rowptr_; }
  const MV_Vector_int& u_colind() const { return u_colind_; }
};

// Column-oriented twin; within every factor column the rows ascend, so U's
// diagonal is the last entry of its column.
class CompCol_ILUPreconditioner_double {
 private:
  MV_Vector_double l_val_;
  MV_Vector_int l_colptr_;
  MV_Vector_int l_rowind_;
  int l_nz_;

  MV_Vector_double u_val_;
  MV_Vector_int u_colptr_;
  MV_Vector_int u_rowind_;
  int u_nz_;

  int dim_[2];

 public:
  CompCol_ILUPreconditioner_double(const CompCol_Mat_double& A);
  ~CompCol_ILUPreconditioner_double() = default;

  MV_Vector_double solve(const MV_Vector_double& x) const;
  MV_Vector_double trans_solve(const MV_Vector_double& x) const;
};

#endif
