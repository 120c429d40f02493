// In-place quicksort of an index range of a vector (the scheme of the GNU C
// library's qsort: median-of-three partitioning with an explicit stack, ranges
// of at most five elements left to a final insertion pass). The two-vector
// form applies every exchange of v to x as well; the incomplete factorisation
// uses it to order each factor row by column, values following their columns.
#ifndef QSORT_DOUBLE_H
#define QSORT_DOUBLE_H

#include "MV_Vector_double.h"
#include "MV_Vector_int.h"

// Sorts v[base_ptr .. base_ptr + total_elems - 1] ascending, moving x alongside.
// Returns 1.
int QSort(MV_Vector_int& v, MV_Vector_double& x, int base_ptr, int total_elems);

// Sorts v[base_ptr .. base_ptr + total_elems - 1] ascending. Returns 1.
int QSort(MV_Vector_double& v, int base_ptr, int total_elems);

#endif
