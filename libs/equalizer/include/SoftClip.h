// Soft clip: display values (gamma-encoded, full scale 1) roll off towards black and white
// instead of being cut at 0 and 1, so that boosted detail keeps some texture in deep shadows and
// bright highlights.
//
// The curve is the identity on [0.25, 0.75]. Above it an exponential shoulder
//   f(v) = T - (T - 0.75) * exp(-(v - 0.75) / (T - 0.75)),   T = 255/256,
// and below it the mirrored toe
//   f(v) = B + (0.25 - B) * exp((v - 0.25) / (0.25 - B)),     B = 1/256.
// Both meet the identity with the same value and slope 1, so the curve is continuous in value
// and slope, and it is monotone. It never leaves (B, T): no value reaches 0 or 1, nor the
// extreme levels of an 8- or 16-bit file (T * 255 rounds to 254, B * 255 to 1).
#ifndef SOFTCLIP_H
#define SOFTCLIP_H

#include <cstddef>

constexpr double kSoftClipKnee = 0.25;  // the curve is the identity from here ...
constexpr double kSoftClipTop = 255.0 / 256.0;
constexpr double kSoftClipBottom = 1.0 / 256.0;

float SoftClip(float v);

// Soft-clips the red, green and blue of n RGBA pixels in place; alpha stays.
void SoftClipPixels(std::size_t n, float* pix);

#endif
