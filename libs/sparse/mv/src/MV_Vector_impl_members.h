// Member functions of mv_detail::MV_Vector_impl, included only by the source
// files that instantiate it (mvvd.cc for double, mvvi.cc for int).
#ifndef MV_VECTOR_IMPL_MEMBERS_H
#define MV_VECTOR_IMPL_MEMBERS_H

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "MV_Vector_impl.h"

namespace mv_detail {

template <class T, class V>
MV_Vector_impl<T, V>::MV_Vector_impl() : p_(nullptr), dim_(0), ref_(0) {}

template <class T, class V>
MV_Vector_impl<T, V>::MV_Vector_impl(int n) : p_(new T[n]), dim_(n), ref_(0) {}

template <class T, class V>
MV_Vector_impl<T, V>::MV_Vector_impl(int n, const T& v) : p_(new T[n]), dim_(n), ref_(0) {
  *this = v;
}

template <class T, class V>
MV_Vector_impl<T, V>::MV_Vector_impl(const T* d, int n) : p_(new T[n]), dim_(n), ref_(0) {
  for (int i = 0; i < n; i++) p_[i] = d[i];
}

template <class T, class V>
MV_Vector_impl<T, V>::MV_Vector_impl(T* d, int n) : MV_Vector_impl(static_cast<const T*>(d), n) {}

template <class T, class V>
MV_Vector_impl<T, V>::MV_Vector_impl(const MV_Vector_impl& m)
    : MV_Vector_impl(static_cast<const T*>(m.p_), m.dim_) {}

template <class T, class V>
MV_Vector_impl<T, V>::MV_Vector_impl(T* d, int N, ref_type i) : p_(d), dim_(N), ref_(i) {}

template <class T, class V>
MV_Vector_impl<T, V>::MV_Vector_impl(const MV_Vector_impl& m, ref_type i)
    : p_(m.p_), dim_(m.dim_), ref_(i) {}

template <class T, class V>
MV_Vector_impl<T, V>::~MV_Vector_impl() {
  if (p_ && !ref_) delete[] p_;
}

template <class T, class V>
V MV_Vector_impl<T, V>::operator()() {
  return V(p_, dim_, MV_Vector_::ref);
}

template <class T, class V>
const V MV_Vector_impl<T, V>::operator()() const {
  return V(p_, dim_, MV_Vector_::ref);
}

template <class T, class V>
V MV_Vector_impl<T, V>::operator()(const MV_VecIndex& I) {
  if (I.all()) return V(p_, dim_, MV_Vector_::ref);
  if (I.end() >= dim_) {
    std::cerr << "MV_VecIndex: (" << I.start() << ":" << I.end()
              << ") too big for matrix (0:" << dim_ - 1 << ") "
              << "\n";
    exit(1);
  }
  return V(p_ + I.start(), I.end() - I.start() + 1, MV_Vector_::ref);
}

template <class T, class V>
const V MV_Vector_impl<T, V>::operator()(const MV_VecIndex& I) const {
  return const_cast<MV_Vector_impl&>(*this)(I);
}

template <class T, class V>
V& MV_Vector_impl<T, V>::newsize(int n) {
  if (ref_) {
    std::cerr << "MV_Vector::newsize can't operator on references.\n";
    exit(1);
  }
  if (n != dim_) {
    delete[] p_;
    p_ = nullptr;  // keeps the object destructible if the allocation throws
    dim_ = 0;
    p_ = new T[n];
    dim_ = n;
  }
  return static_cast<V&>(*this);
}

template <class T, class V>
V& MV_Vector_impl<T, V>::operator=(const MV_Vector_impl& m) {
  const int N = m.dim_;
  if (ref_) {
    if (dim_ != N) {
      std::cerr << "MV_VectorRef::operator=  non-conformant assignment.\n";
      exit(1);
    }
    // Source and target may be overlapping views of one array: memmove copies
    // as if through a temporary, so no element is overwritten before it is read.
    if (N > 0) std::memmove(p_, m.p_, sizeof(T) * N);
    return static_cast<V&>(*this);
  }
  if (N != dim_) {
    // The new array is filled before the old one is freed: m may be a view
    // into this very vector.
    T* fresh = new T[N];
    for (int i = 0; i < N; i++) fresh[i] = m.p_[i];
    delete[] p_;
    p_ = fresh;
    dim_ = N;
    return static_cast<V&>(*this);
  }
  for (int i = 0; i < N; i++) p_[i] = m.p_[i];
  return static_cast<V&>(*this);
}

template <class T, class V>
V& MV_Vector_impl<T, V>::operator=(const T& m) {
  // Ascending order in groups of four, then the remainder.
  const T v = m;
  const int N = dim_;
  const int N4 = N - N % 4;
  int i = 0;
  for (; i < N4; i += 4) {
    p_[i] = v;
    p_[i + 1] = v;
    p_[i + 2] = v;
    p_[i + 3] = v;
  }
  for (; i < N; i++) p_[i] = v;
  return static_cast<V&>(*this);
}

// The text form: one element per line.
template <class V>
std::ostream& WriteLines(std::ostream& s, const V& v) {
  const int N = v.size();
  for (int i = 0; i < N; i++) s << v(i) << "\n";
  return s;
}

}  // namespace mv_detail

#endif
