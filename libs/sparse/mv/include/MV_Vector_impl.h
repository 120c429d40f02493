// The dense zero-based vector shared by MV_Vector_double and MV_Vector_int: one
// class template on the element type T, whose operations return the public
// class V derived from it (MV_Vector_double or MV_Vector_int), so views,
// newsize and assignments keep their public types. An object either owns its
// array (ref_ == 0) or is a reference view onto storage that belongs to someone
// else (ref_ != 0). Element access is unchecked: the solver's inner loops rely
// on a plain load/store. The member functions are defined in mv/src and
// instantiated there for the two element types only.
#ifndef MV_VECTOR_IMPL_H
#define MV_VECTOR_IMPL_H

#include "MV_VecIndex.h"
#include "MV_Vector_ref.h"

namespace mv_detail {

template <class T, class V>
class MV_Vector_impl {
 protected:
  T* p_;
  int dim_;
  int ref_;  // 0: owner; 1: view

 public:
  typedef MV_Vector_::ref_type ref_type;

  MV_Vector_impl();
  explicit MV_Vector_impl(int n);
  MV_Vector_impl(int n, const T& v);
  MV_Vector_impl(const T* d, int n);
  MV_Vector_impl(T* d, int n);              // an owning copy, like the const overload
  MV_Vector_impl(const MV_Vector_impl& m);  // always an owner, also from a view
  MV_Vector_impl(T* d, int N, ref_type i);
  MV_Vector_impl(const MV_Vector_impl& m, ref_type i);
  ~MV_Vector_impl();

  T& operator()(int i) { return p_[i]; }
  const T& operator()(int i) const { return p_[i]; }
  T& operator[](int i) { return p_[i]; }
  const T& operator[](int i) const { return p_[i]; }

  // Views: no copy is made; the view dangles once the viewed storage is freed.
  V operator()();
  const V operator()() const;
  V operator()(const MV_VecIndex& I);
  const V operator()(const MV_VecIndex& I) const;

  int size() const { return dim_; }
  int dim() const { return dim_; }
  int ref() const { return ref_; }
  int null() const { return dim_ == 0; }

  V& newsize(int n);
  V& operator=(const MV_Vector_impl& m);
  V& operator=(const T& m);
};

}  // namespace mv_detail

#endif
