// Messages of the matrix classes and preconditioners: one line on standard error.
#ifndef SPARSE_ERROR_H
#define SPARSE_ERROR_H

#include <cstdlib>
#include <iostream>

namespace sparse_detail {

[[noreturn]] inline void Fail(const char* msg) {
  std::cerr << msg << "\n";
  exit(1);
}

// A lookup outside the matrix is reported, not fatal; the lookup answers 0.0.
inline double ReportOutOfBounds() {
  std::cerr << "Array accessing exception -- out of bounds."
            << "\n";
  return 0.0;
}

[[noreturn]] inline void FailNotInStructure(int i, int j) {
  std::cerr << "Array element (" << i << "," << j << ") not in sparse structure -- cannot assign."
            << "\n";
  exit(1);
}

// Address of element 0, or null for an empty vector (which may have no array).
template <class V>
auto Data(V& v) -> decltype(&v(0)) {
  return v.size() > 0 ? &v(0) : nullptr;
}

// Dense operands reach the kernels one element advanced, so that the kernels'
// one-based addressing lands on zero-based arrays. An empty vector may have no
// array at all; nothing is read through the pointer then.
template <class T>
T* AdvancedByOne(T* p) {
  return p ? p + 1 : p;
}

}  // namespace sparse_detail

#endif
