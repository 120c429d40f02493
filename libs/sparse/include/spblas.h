// Sparse BLAS entry points with Fortran conventions: undecorated names, every
// scalar by reference, a descriptor array, and one-based addressing of the dense
// operands. A pointer value p read from pntr denotes position p - pntr[0]; an
// index value t read from indx/jndx denotes element t of a one-based dense
// column, i.e. offset t - 1. Callers with zero-based index arrays pass the dense
// pointers that are addressed through indices advanced by one element.
//
// Products: C := beta*C + alpha*op(A)*B (transa 1 or 2: op(A) = A^T, anything
// else: A). Triangular solves: op(T)*C = alpha*B (transa 0, 1 or 2 only).
// Dense blocks are column-major: column l of B at b + l*ldb, of C at c + l*ldc.
#ifndef SPBLAS_H
#define SPBLAS_H

extern "C" {

void dcsrmm_(const int& transa, const int& m, const int& n, const int& k, const double& alpha,
             const int descra[], const double val[], const int indx[], const int pntr[],
             const double b[], const int& ldb, const double& beta, double c[], const int& ldc,
             double work[], const int& lwork);

void dcscmm_(const int& transa, const int& m, const int& n, const int& k, const double& alpha,
             const int descra[], const double val[], const int indx[], const int pntr[],
             const double b[], const int& ldb, const double& beta, double c[], const int& ldc,
             double work[], const int& lwork);

void dcoomm_(const int& transa, const int& m, const int& n, const int& k, const double& alpha,
             const int descra[], const double val[], const int indx[], const int jndx[],
             const int& nnz, const double b[], const int& ldb, const double& beta, double c[],
             const int& ldc, double work[], const int& lwork);

void scsrmm_(const int& transa, const int& m, const int& n, const int& k, const float& alpha,
             const int descra[], const float val[], const int indx[], const int pntr[],
             const float b[], const int& ldb, const float& beta, float c[], const int& ldc,
             float work[], const int& lwork);

void scscmm_(const int& transa, const int& m, const int& n, const int& k, const float& alpha,
             const int descra[], const float val[], const int indx[], const int pntr[],
             const float b[], const int& ldb, const float& beta, float c[], const int& ldc,
             float work[], const int& lwork);

void scoomm_(const int& transa, const int& m, const int& n, const int& k, const float& alpha,
             const int descra[], const float val[], const int indx[], const int jndx[],
             const int& nnz, const float b[], const int& ldb, const float& beta, float c[],
             const int& ldc, float work[], const int& lwork);

void dcsrsm_(const int& transa, const int& m, const int& n, const int& unitd, const double dv[],
             const double& alpha, const int descra[], const double val[], const int indx[],
             const int pntr[], const double b[], const int& ldb, const double& beta, double c[],
             const int& ldc, double work[], const int& lwork);

void dcscsm_(const int& transa, const int& m, const int& n, const int& unitd, const double dv[],
             const double& alpha, const int descra[], const double val[], const int indx[],
             const int pntr[], const double b[], const int& ldb, const double& beta, double c[],
             const int& ldc, double work[], const int& lwork);

void scsrsm_(const int& transa, const int& m, const int& n, const int& unitd, const float dv[],
             const float& alpha, const int descra[], const float val[], const int indx[],
             const int pntr[], const float b[], const int& ldb, const float& beta, float c[],
             const int& ldc, float work[], const int& lwork);

void scscsm_(const int& transa, const int& m, const int& n, const int& unitd, const float dv[],
             const float& alpha, const int descra[], const float val[], const int indx[],
             const int pntr[], const float b[], const int& ldb, const float& beta, float c[],
             const int& ldc, float work[], const int& lwork);

}  // extern "C"

#endif
