// The equalizer's per-pixel recomposition: weighted log-luminance modes back to a displayable
// RGBA buffer. Shared by KalvoWidget and the tests, so both see the same arithmetic.
#ifndef RECOMPOSE_H
#define RECOMPOSE_H

#include <cstddef>
#include <vector>

// What the window shows; the values are the entries of its display combo box.
enum ShowWhat { ShowEqualized = 0, ShowLuminance = 1, ShowChrominance = 2 };

struct RecomposeInput {
  std::vector<const float*> modes;  // M arrays of n log-luminance values, display order
  const float* ratios[3];           // R/L, G/L, B/L, n values each, display order
  std::size_t n;                    // pixel count
};

// Mode means: each mode summed in single precision in buffer order and divided by n as a
// float. All zeros when the average policy is off.
std::vector<float> ModeMeans(const RecomposeInput& in, bool avPolicy, unsigned threads = 1);

// Recomposes every pixel into pix (n RGBA floats):
//   s = sum over k ascending of [mu_k + (m_k[p] - mu_k) * c_k]   (single precision)
//   Y = max(0.0001, e^s - 0.1)    (e^s in single, the rest in double, stored as float)
//   equalized:    channel = (ratio * Y)^(1 / gamma)  (product single, power double)
//   luminance:    R = G = B = Y^(1 / gamma)
//   chrominance:  the ratios themselves
// alpha 1. coefs[k] is c_k (missing entries count as 0). The pixel range is split across up to
// `threads` threads; every pixel's result is that of the sequential loop, bit for bit.
void Recompose(const RecomposeInput& in, const std::vector<float>& coefs, bool avPolicy,
               float gamma, int showWhat, float* pix, unsigned threads = 1);

// Threads worth using for an image of n pixels on this machine (1 for small images).
unsigned RecomposeThreads(std::size_t n);

#endif
