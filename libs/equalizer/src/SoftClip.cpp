// SoftClip: the toe and the shoulder, in double precision, stored as float.
#include "SoftClip.h"

#include <cmath>

// Returns values between the knees unchanged and bends those outside along exponentials that join
// the straight part with equal value and slope. SoftClipPixels applies this to three channels and
// skips every fourth float.
float SoftClip(float v) {
  const double x = v;
  const double hi = 1.0 - kSoftClipKnee;
  if (x > hi) {
    const double room = kSoftClipTop - hi;
    return static_cast<float>(kSoftClipTop - room * std::exp(-(x - hi) / room));
  }
  if (x < kSoftClipKnee) {
    const double room = kSoftClipKnee - kSoftClipBottom;
    return static_cast<float>(kSoftClipBottom + room * std::exp((x - kSoftClipKnee) / room));
  }
  return v;
}

void SoftClipPixels(std::size_t n, float* pix) {
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) pix[4 * i + c] = SoftClip(pix[4 * i + c]);
}
