// Dense zero-based vector of ints. An object either owns its array (ref_ == 0)
// or is a reference view onto storage that belongs to someone else (ref_ != 0).
// Element access is unchecked: the solver's inner loops rely on a plain load/store.
#ifndef MV_VECTOR_INT_H
#define MV_VECTOR_INT_H

#include <iosfwd>

#include "MV_VecIndex.h"
#include "MV_Vector_ref.h"

class MV_Vector_int {
 protected:
  int* p_;
  int dim_;
  int ref_;  // 0: owner; 1: view

 public:
  typedef MV_Vector_::ref_type ref_type;

  MV_Vector_int();
  explicit MV_Vector_int(int n);
  MV_Vector_int(int n, const int& v);
  MV_Vector_int(const int* d, int n);
  MV_Vector_int(int* d, int n);           // an owning copy, like the const overload
  MV_Vector_int(const MV_Vector_int& m);  // always an owner, also from a view
  MV_Vector_int(int* d, int N, ref_type i);
  MV_Vector_int(const MV_Vector_int& m, ref_type i);
  ~MV_Vector_int();

  int& operator()(int i) { return p_[i]; }
  const int& operator()(int i) const { return p_[i]; }
  int& operator[](int i) { return p_[i]; }
  const int& operator[](int i) const { return p_[i]; }

  // Views: no copy is made; the view dangles once the viewed storage is freed.
  MV_Vector_int operator()();
  const MV_Vector_int operator()() const;
  MV_Vector_int operator()(const MV_VecIndex& I);
  const MV_Vector_int operator()(const MV_VecIndex& I) const;

  int size() const { return dim_; }
  int dim() const { return dim_; }
  int ref() const { return ref_; }
  int null() const { return dim_ == 0; }

  MV_Vector_int& newsize(int n);
  MV_Vector_int& operator=(const MV_Vector_int& m);
  MV_Vector_int& operator=(const int& m);
};

std::ostream& operator<<(std::ostream& s, const MV_Vector_int& V);

#endif
