// Sparse matrix of doubles in compressed-row storage, zero-based: the entries of
// row i occupy positions rowptr_[i] .. rowptr_[i+1] - 1 of val_ and colind_,
// rowptr_[0] == 0 and rowptr_[rows] == nz_. Within a row the order is the one
// the producer left (the conversions keep the order of their source).
#ifndef COMPROW_MAT_DOUBLE_H
#define COMPROW_MAT_DOUBLE_H

#include <iosfwd>

#include "MV_Vector_double.h"
#include "MV_Vector_int.h"

class Coord_Mat_double;
class CompCol_Mat_double;

class CompRow_Mat_double {
 private:
  MV_Vector_double val_;
  MV_Vector_int rowptr_;
  MV_Vector_int colind_;
  int base_;
  int nz_;
  int dim_[2];

 public:
  CompRow_Mat_double();
  CompRow_Mat_double(const CompRow_Mat_double& S);
  CompRow_Mat_double(int M, int N, int nz, double* val, int* r, int* c, int base = 0);
  CompRow_Mat_double(int M, int N, int nz, const MV_Vector_double& val, const MV_Vector_int& r,
                     const MV_Vector_int& c, int base = 0);
  CompRow_Mat_double(const Coord_Mat_double& CO);
  CompRow_Mat_double(const CompCol_Mat_double& C);
  ~CompRow_Mat_double() = default;

  double& val(int i) { return val_(i); }
  int& row_ptr(int i) { return rowptr_(i); }
  int& col_ind(int i) { return colind_(i); }
  const double& val(int i) const { return val_(i); }
  const int& row_ptr(int i) const { return rowptr_(i); }
  const int& col_ind(int i) const { return colind_(i); }

  int dim(int i) const { return dim_[i]; }
  int size(int i) const { return dim_[i]; }
  int NumNonzeros() const { return nz_; }
  int base() const { return base_; }

  CompRow_Mat_double& operator=(const CompRow_Mat_double& R);
  CompRow_Mat_double& newsize(int M, int N, int nz);

  double operator()(int i, int j) const;
  double& set(int i, int j);

  MV_Vector_double operator*(const MV_Vector_double& x) const;
  MV_Vector_double trans_mult(const MV_Vector_double& x) const;
};

std::ostream& operator<<(std::ostream& s, const CompRow_Mat_double& A);

#endif
