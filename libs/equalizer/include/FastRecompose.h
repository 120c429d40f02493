// The recomposition of the shown frame: the same formula as Recompose, evaluated with
// single-precision polynomial exponentials and logarithms that the compiler vectorises. Each
// shown value differs from Recompose's by far less than one level of an 8-bit display (the
// approximations are good to about one part in 10^4, the display's level is 1/255); the log
// luminance s is summed exactly as Recompose sums it. Saving and exporting keep the exact
// Recompose.
#ifndef FASTRECOMPOSE_H
#define FASTRECOMPOSE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlaneSet.h"

struct FastRecomposeSettings {
  std::vector<float> coefs;  // c_k; missing entries count as 0
  std::vector<float> means;  // mu_k, all zeros when the average policy is off
  float gamma = 2.2f;
  int showWhat = 0;       // ShowWhat of Recompose.h
  bool softClip = false;  // FastRecomposeBytes rolls the values off as SoftClip does
};

// Recomposes the pixels of `rect` of `planes` into rgba (rect.Count() RGBA floats, rows of
// rect.Width() pixels from rect.y0 upwards). Rows are split over up to `threads` threads; the
// result does not depend on the split.
void FastRecompose(const PlaneSet& planes, const FastRecomposeSettings& set, const PixelRect& rect,
                   float* rgba, unsigned threads = 1);

// The same, each value clamped to [0, 1] (soft-clipped first when set.softClip) and rounded to
// 8 bits, alpha 255: what the view uploads.
void FastRecomposeBytes(const PlaneSet& planes, const FastRecomposeSettings& set,
                        const PixelRect& rect, std::uint8_t* rgba, unsigned threads = 1);

// Threads worth using for a frame of `pixels` pixels: one per 65536 pixels, at most the cores
// this process may run on (its CPU affinity, so a process pinned to two cores uses two), at
// most 16.
unsigned FrameThreads(std::size_t pixels);

// The approximations themselves, exposed for their tests.
float FastExp2(float x);          // 2^x for x in [-126, 126]; clamped outside
float FastLog2(float x);          // log2 x for normal positive x
float FastPow(float x, float y);  // x^y for x >= 0; 0 for x below 1e-30

#endif
