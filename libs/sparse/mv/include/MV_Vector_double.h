// Dense zero-based vector of doubles. An object either owns its array (ref_ == 0)
// or is a reference view onto storage that belongs to someone else (ref_ != 0).
// Element access is unchecked: the solver's inner loops rely on a plain load/store.
#ifndef MV_VECTOR_DOUBLE_H
#define MV_VECTOR_DOUBLE_H

#include <iosfwd>

#include "MV_VecIndex.h"
#include "MV_Vector_ref.h"

class MV_Vector_double {
 protected:
  double* p_;
  int dim_;
  int ref_;  // 0: owner; 1: view

 public:
  typedef MV_Vector_::ref_type ref_type;

  MV_Vector_double();
  explicit MV_Vector_double(int n);
  MV_Vector_double(int n, const double& v);
  MV_Vector_double(const double* d, int n);
  MV_Vector_double(double* d, int n);           // an owning copy, like the const overload
  MV_Vector_double(const MV_Vector_double& m);  // always an owner, also from a view
  MV_Vector_double(double* d, int N, ref_type i);
  MV_Vector_double(const MV_Vector_double& m, ref_type i);
  ~MV_Vector_double();

  double& operator()(int i) { return p_[i]; }
  const double& operator()(int i) const { return p_[i]; }
  double& operator[](int i) { return p_[i]; }
  const double& operator[](int i) const { return p_[i]; }

  // Views: no copy is made; the view dangles once the viewed storage is freed.
  MV_Vector_double operator()();
  const MV_Vector_double operator()() const;
  MV_Vector_double operator()(const MV_VecIndex& I);
  const MV_Vector_double operator()(const MV_VecIndex& I) const;

  int size() const { return dim_; }
  int dim() const { return dim_; }
  int ref() const { return ref_; }
  int null() const { return dim_ == 0; }

  MV_Vector_double& newsize(int n);
  MV_Vector_double& operator=(const MV_Vector_double& m);
  MV_Vector_double& operator=(const double& m);
};

std::ostream& operator<<(std::ostream& s, const MV_Vector_double& V);

#endif
