// A grid file's values loaded straight into a float plane in display order, the order OpenGL and
// the picture writers take: the bottom row first, element (r, c) of an R x C grid at
// c + C * (R - 1 - r), each double narrowed to float. The file is read a block of rows at a time,
// so a photo's plane costs one pass over the file and no double-precision copy of it.
#ifndef DECOMPOSITION_GRID_PLANE_H
#define DECOMPOSITION_GRID_PLANE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "GridFile.h"

// Looks at count doubles before they are narrowed (a signalling NaN would trap in the narrowing
// itself) and returns the index of the first one it refuses, or count when it takes them all.
using PlaneValueCheck = std::function<std::size_t(const double* values, std::size_t count)>;

enum class PlaneState {
  Read,       // every value is in the plane
  EndsEarly,  // the file ended before its last value (it changed after it was opened)
  Refused,    // the check refused a value, named by RefusedRow, RefusedCol, RefusedValue
};

struct GridPlane {
  PlaneState State = PlaneState::Read;
  std::unique_ptr<float[]> Values;  // Rows x Cols floats when Read
  std::int32_t Rows = 0;
  std::int32_t Cols = 0;
  std::int64_t RefusedRow = -1;  // rows as the file holds them, row 0 first
  std::int64_t RefusedCol = -1;
  double RefusedValue = 0.0;
};

// The values of reader, which must be Ready, checked by check when one is given.
GridPlane ReadGridPlane(GridFileReader& reader, const PlaneValueCheck& check = {});

#endif  // DECOMPOSITION_GRID_PLANE_H
