// Sparse matrix of doubles in coordinate storage: one (row, column, value)
// triplet per stored entry, zero-based, in any order; a (row, column) pair may
// occur more than once (products add every occurrence, lookup sees the first).
// base_ is carried along but never applied: every index is zero-based.
#ifndef COORD_MAT_DOUBLE_H
#define COORD_MAT_DOUBLE_H

#include <iosfwd>

#include "MV_Vector_double.h"
#include "MV_Vector_int.h"

class CompRow_Mat_double;
class CompCol_Mat_double;

class Coord_Mat_double {
 private:
  MV_Vector_double val_;
  MV_Vector_int rowind_;
  MV_Vector_int colind_;
  int base_;
  int nz_;
  int dim_[2];

 public:
  Coord_Mat_double();
  Coord_Mat_double(const Coord_Mat_double& S);
  Coord_Mat_double(int M, int N, int nz, double* val, int* r, int* c, int base = 0);
  Coord_Mat_double(const CompRow_Mat_double& R);
  Coord_Mat_double(const CompCol_Mat_double& C);
  ~Coord_Mat_double() = default;

  double& val(int i) { return val_(i); }
  int& row_ind(int i) { return rowind_(i); }
  int& col_ind(int i) { return colind_(i); }
  const double& val(int i) const { return val_(i); }
  const int& row_ind(int i) const { return rowind_(i); }
  const int& col_ind(int i) const { return colind_(i); }

  int dim(int i) const { return dim_[i]; }
  int size(int i) const { return dim_[i]; }
  int NumNonzeros() const { return nz_; }
  int base() const { return base_; }

  Coord_Mat_double& operator=(const Coord_Mat_double& C);
  Coord_Mat_double& newsize(int M, int N, int nz);

  double operator()(int i, int j) const;
  double& set(int i, int j);

  MV_Vector_double operator*(const MV_Vector_double& x) const;
  MV_Vector_double trans_mult(const MV_Vector_double& x) const;
};

std::ostream& operator<<(std::ostream& s, const Coord_Mat_double& A);

#endif
