// Owning and view semantics of MV_Vector_double.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "MV_Vector_double.h"

MV_Vector_double::MV_Vector_double() : p_(nullptr), dim_(0), ref_(0) {}

MV_Vector_double::MV_Vector_double(int n) : p_(new double[n]), dim_(n), ref_(0) {}

MV_Vector_double::MV_Vector_double(int n, const double& v) : p_(new double[n]), dim_(n), ref_(0) {
  *this = v;
}

MV_Vector_double::MV_Vector_double(const double* d, int n) : p_(new double[n]), dim_(n), ref_(0) {
  for (int i = 0; i < n; i++) p_[i] = d[i];
}

MV_Vector_double::MV_Vector_double(double* d, int n)
    : MV_Vector_double(static_cast<const double*>(d), n) {}

MV_Vector_double::MV_Vector_double(const MV_Vector_double& m)
    : MV_Vector_double(static_cast<const double*>(m.p_), m.dim_) {}

MV_Vector_double::MV_Vector_double(double* d, int N, ref_type i) : p_(d), dim_(N), ref_(i) {}

MV_Vector_double::MV_Vector_double(const MV_Vector_double& m, ref_type i)
    : p_(m.p_), dim_(m.dim_), ref_(i) {}

MV_Vector_double::~MV_Vector_double() {
  if (p_ && !ref_) delete[] p_;
}

MV_Vector_double MV_Vector_double::operator()() {
  return MV_Vector_double(p_, dim_, MV_Vector_::ref);
}

const MV_Vector_double MV_Vector_double::operator()() const {
  return MV_Vector_double(p_, dim_, MV_Vector_::ref);
}

MV_Vector_double MV_Vector_double::operator()(const MV_VecIndex& I) {
  if (I.all()) return MV_Vector_double(p_, dim_, MV_Vector_::ref);
  if (I.end() >= dim_) {
    std::cerr << "MV_VecIndex: (" << I.start() << ":" << I.end()
              << ") too big for matrix (0:" << dim_ - 1 << ") "
              << "\n";
    exit(1);
  }
  return MV_Vector_double(p_ + I.start(), I.end() - I.start() + 1, MV_Vector_::ref);
}

const MV_Vector_double MV_Vector_double::operator()(const MV_VecIndex& I) const {
  return const_cast<MV_Vector_double&>(*this)(I);
}

MV_Vector_double& MV_Vector_double::newsize(int n) {
  if (ref_) {
    std::cerr << "MV_Vector::newsize can't operator on references.\n";
    exit(1);
  }
  if (n != dim_) {
    delete[] p_;
    p_ = nullptr;  // keeps the object destructible if the allocation throws
    dim_ = 0;
    p_ = new double[n];
    dim_ = n;
  }
  return *this;
}

MV_Vector_double& MV_Vector_double::operator=(const MV_Vector_double& m) {
  const int N = m.dim_;
  if (ref_) {
    if (dim_ != N) {
      std::cerr << "MV_VectorRef::operator=  non-conformant assignment.\n";
      exit(1);
    }
    // Source and target may be overlapping views of one array: memmove copies
    // as if through a temporary, so no element is overwritten before it is read.
    if (N > 0) std::memmove(p_, m.p_, sizeof(double) * N);
    return *this;
  }
  if (N != dim_) {
    // The new array is filled before the old one is freed: m may be a view
    // into this very vector.
    double* fresh = new double[N];
    for (int i = 0; i < N; i++) fresh[i] = m.p_[i];
    delete[] p_;
    p_ = fresh;
    dim_ = N;
    return *this;
  }
  for (int i = 0; i < N; i++) p_[i] = m.p_[i];
  return *this;
}

MV_Vector_double& MV_Vector_double::operator=(const double& m) {
  // Ascending order in groups of four, then the remainder.
  const double v = m;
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
  return *this;
}

std::ostream& operator<<(std::ostream& s, const MV_Vector_double& V) {
  const int N = V.size();
  for (int i = 0; i < N; i++) s << V(i) << "\n";
  return s;
}
