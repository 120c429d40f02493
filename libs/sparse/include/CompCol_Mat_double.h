// Sparse matrix of doubles in compressed-column storage, zero-based: the entries of
// column i occupy positions colptr_[i] .. colptr_[i+1] - 1 of val_ and rowind_,
// colptr_[0] == 0 and colptr_[columns] == nz_. Within a column the order is the one
// the producer left (the conversions keep the order of their source).
#ifndef COMPCOL_MAT_DOUBLE_H
#define COMPCOL_MAT_DOUBLE_H

#include <iosfwd>

#include "MV_Vector_double.h"
#include "MV_Vector_int.h"

class Coord_Mat_double;
class CompRow_Mat_double;

class CompCol_Mat_double {
 private:
  MV_Vector_double val_;
  MV_Vector_int rowind_;
  MV_Vector_int colptr_;
  int base_;
  int nz_;
  int dim_[2];

 public:
  CompCol_Mat_double();
  CompCol_Mat_double(const CompCol_Mat_double& S);
  // r: nz row indices; c: N + 1 column pointers.
  CompCol_Mat_double(int M, int N, int nz, double* val, int* r, int* c, int base = 0);
  CompCol_Mat_double(int M, int N, int nz, const MV_Vector_double& val, const MV_Vector_int& r,
                     const MV_Vector_int& c, int base = 0);
  CompCol_Mat_double(const Coord_Mat_double& CO);
  CompCol_Mat_double(const CompRow_Mat_double& R);
  ~CompCol_Mat_double() = default;

  double& val(int i) { return val_(i); }
  int& col_ptr(int i) { return colptr_(i); }
  int& row_ind(int i) { return rowind_(i); }
  const double& val(int i) const { return val_(i); }
  const int& col_ptr(int i) const { return colptr_(i); }
  const int& row_ind(int i) const { return rowind_(i); }

  int dim(int i) const { return dim_[i]; }
  int size(int i) const { return dim_[i]; }
  int NumNonzeros() const { return nz_; }
  int base() const { return base_; }

  CompCol_Mat_double& operator=(const CompCol_Mat_double& R);
  CompCol_Mat_double& newsize(int M, int N, int nz);

  double operator()(int i, int j) const;
  double& set(int i, int j);

  MV_Vector_double operator*(const MV_Vector_double& x) const;
  MV_Vector_double trans_mult(const MV_Vector_double& x) const;
};

std::ostream& operator<<(std::ostream& s, const CompCol_Mat_double& A);

#endif
