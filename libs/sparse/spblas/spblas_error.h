// The kernels' one way of failing: a line on standard error, then exit status 1.
#ifndef SPBLAS_ERROR_H
#define SPBLAS_ERROR_H

#include <cstdlib>
#include <iostream>

[[noreturn]] inline void SpblasFail(const char* msg) {
  std::cerr << msg << "\n";
  exit(1);
}

// A triangular solve met a row (or column) whose diagonal value is zero or not
// stored at all; dividing by it would trap or read outside the arrays.
[[noreturn]] inline void SpblasFailDiagonal(int i) {
  std::cerr << "Zero or missing diagonal in triangular solve at row " << i << "\n";
  exit(1);
}

#endif
