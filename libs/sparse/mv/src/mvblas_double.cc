// Level-1 operations on double vectors. Every loop runs in ascending index order;
// the reductions add one term at a time into a single double accumulator, so the
// result does not depend on the compiler's vectorisation.
#include "mvblas_double.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

// Runs before an element is touched, so a mismatch ends the process with status 1 while the
// operands still hold their old values. Once it returns, the length of x also bounds y, which is
// why callers take N from x alone.
void CheckLengths(const MV_Vector_double& x, const MV_Vector_double& y, const char* msg) {
  if (x.size() != y.size()) {
    std::cout << msg << "\n";
    exit(1);
  }
}

}  // namespace

MV_Vector_double operator*(const double& a, const MV_Vector_double& x) {
  const int N = x.size();
  MV_Vector_double result(N);
  for (int i = 0; i < N; i++) result(i) = x(i) * a;
  return result;
}

// Forwards to the scalar-first form, so both spellings give the same bits.
MV_Vector_double operator*(const MV_Vector_double& x, const double& a) { return a * x; }

MV_Vector_double& operator*=(MV_Vector_double& x, const double& a) {
  const int N = x.size();
  for (int i = 0; i < N; i++) x(i) *= a;
  return x;
}

MV_Vector_double operator+(const MV_Vector_double& x, const MV_Vector_double& y) {
  CheckLengths(x, y, "Incompatible vector lengths in +.");
  const int N = x.size();
  MV_Vector_double result(N);
  for (int i = 0; i < N; i++) result(i) = x(i) + y(i);
  return result;
}

MV_Vector_double operator-(const MV_Vector_double& x, const MV_Vector_double& y) {
  CheckLengths(x, y, "Incompatible vector lengths in -.");
  const int N = x.size();
  MV_Vector_double result(N);
  for (int i = 0; i < N; i++) result(i) = x(i) - y(i);
  return result;
}

// x and y may be the same vector: element i depends on index i alone, so x += x doubles each
// element.
MV_Vector_double& operator+=(MV_Vector_double& x, const MV_Vector_double& y) {
  CheckLengths(x, y, "Incompatible vector lengths in +.");
  const int N = x.size();
  for (int i = 0; i < N; i++) x(i) += y(i);
  return x;
}

MV_Vector_double& operator-=(MV_Vector_double& x, const MV_Vector_double& y) {
  CheckLengths(x, y, "Incompatible vector lengths in -.");
  const int N = x.size();
  for (int i = 0; i < N; i++) x(i) -= y(i);
  return x;
}

// Empty vectors give 0.0. For (1, 2) and (3, 4) the accumulator goes 0, 3, 11. The conjugate
// gradient loops add their terms in this same order, and their bit-for-bit agreement depends on
// it.
double dot(const MV_Vector_double& x, const MV_Vector_double& y) {
  CheckLengths(x, y, "Incompatible dimensions in dot(). ");
  const int N = x.size();
  double temp = 0.0;
  for (int i = 0; i < N; i++) temp += x(i) * y(i);
  return temp;
}

// Takes one root after summing the squares: (3, 4) gives 9, then 25, then 5. The squares are not
// scaled, so an element near 1e200 makes the sum, and the result, infinite.
double norm(const MV_Vector_double& x) {
  const int N = x.size();
  double temp = 0.0;
  for (int i = 0; i < N; i++) temp += x(i) * x(i);
  return std::sqrt(temp);
}
