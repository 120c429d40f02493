// PlaneSet: one resolution of a loaded decomposition, as the recomposition reads it: the
// log-luminance modes and the three colour ratio planes, each w x h floats in display order
// (the bottom row of the picture first). The arrays belong to someone else.
#ifndef PLANESET_H
#define PLANESET_H

#include <cstddef>
#include <vector>

struct PlaneSet {
  int w = 0;
  int h = 0;
  std::vector<const float*> modes;
  const float* ratios[3] = {nullptr, nullptr, nullptr};  // R/L, G/L, B/L
  // Optional: each ratio to the power 1 / gamma, which spares the shown frame two of its three
  // powers per pixel ((x Y)^g = x^g Y^g). Null when not made.
  const float* ratioPowers[3] = {nullptr, nullptr, nullptr};
};

// A rectangle of plane pixels, [x0, x1) x [y0, y1), y counted from the bottom row.
struct PixelRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
  std::size_t Count() const {
    return Width() <= 0 || Height() <= 0 ? 0 : static_cast<std::size_t>(Width()) * Height();
  }
};

#endif
