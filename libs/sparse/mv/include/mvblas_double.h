// Level-1 operations on double vectors. Results that are vectors are new owners.
// Length mismatches print a message on standard output and end the process with
// status 1. Dot products and norms accumulate in ascending index order, one term
// at a time, so results are reproducible bit for bit.
#ifndef MVBLAS_DOUBLE_H
#define MVBLAS_DOUBLE_H

#include "MV_Vector_double.h"

MV_Vector_double operator*(const double& a, const MV_Vector_double& x);
MV_Vector_double operator*(const MV_Vector_double& x, const double& a);
MV_Vector_double& operator*=(MV_Vector_double& x, const double& a);
MV_Vector_double operator+(const MV_Vector_double& x, const MV_Vector_double& y);
MV_Vector_double operator-(const MV_Vector_double& x, const MV_Vector_double& y);
MV_Vector_double& operator+=(MV_Vector_double& x, const MV_Vector_double& y);
MV_Vector_double& operator-=(MV_Vector_double& x, const MV_Vector_double& y);
double dot(const MV_Vector_double& x, const MV_Vector_double& y);
double norm(const MV_Vector_double& x);

#endif
