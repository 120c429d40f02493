// The clamped bilinear sampler, shared by the grid's own source files only (the gradient-based
// detector samples its gradient-norm map with it); it is not part of the public header.
#ifndef GRIDEL_SAMPLING_H
#define GRIDEL_SAMPLING_H

#include "Gridel.h"

#ifdef GRIDEL_EQUALIZER_VARIANT
// Bilinear sample of array at column x and row y (note the order). Coordinates are truncated
// toward zero and both neighbours are clamped to the grid. A coordinate outside the grid (below
// 0 or beyond the last row or column) is taken as the nearest edge, so the sample is exactly the
// edge value; a NaN coordinate gives NaN without reading outside the grid. A grid without
// elements gives 0.0.
double bilinear_interpolation(const Gridel& array, double x, double y);
#endif

#endif  // GRIDEL_SAMPLING_H
