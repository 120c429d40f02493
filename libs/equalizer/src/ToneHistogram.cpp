// ToneHistogram: counts per level and the clipping counts, in integer arithmetic.
#include "ToneHistogram.h"

#include <algorithm>

// Counts tones and clipping for 8-bit levels, and can paint the clipped pixels. Bytes reach Add
// directly and floats pass through DisplayLevel first, so both count on the 0 to 255 scale. Black
// is judged by the lowest channel and white by the highest, so one pixel can be in both counts.
void ToneHistogram::Add(unsigned r, unsigned g, unsigned b) {
  ++pixels;
  ++red[r];
  ++green[g];
  ++blue[b];
  // The weights add up to 10000 and the 5000 rounds to nearest: white gives 2555000 / 10000 = 255,
  // the highest index.
  ++lum[(2126 * r + 7152 * g + 722 * b + 5000) / 10000];
  const unsigned lo = std::min({r, g, b}), hi = std::max({r, g, b});
  atBlack += lo == 0;
  atWhite += hi == 255;
  nearBlack += lo <= kNearLevels;
  nearWhite += hi >= 255 - kNearLevels;
}

double ToneHistogram::Share(std::size_t count) const {
  return pixels == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(pixels);
}

unsigned DisplayLevel(float v) {
  const double c = std::clamp(static_cast<double>(v), 0.0, 1.0);
  // As the exports round: non-negative, so truncation is the floor.
  return static_cast<unsigned>(c * 255.0 + 0.5);
}

ToneHistogram HistogramOfBytes(const std::uint8_t* rgba, std::size_t n) {
  ToneHistogram h;
  for (std::size_t i = 0; i < n; ++i) h.Add(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
  return h;
}

ToneHistogram HistogramOfPixels(const float* rgba, std::size_t n) {
  ToneHistogram h;
  for (std::size_t i = 0; i < n; ++i)
    h.Add(DisplayLevel(rgba[4 * i]), DisplayLevel(rgba[4 * i + 1]), DisplayLevel(rgba[4 * i + 2]));
  return h;
}

ToneClass ClassifyLevels(unsigned r, unsigned g, unsigned b) {
  // Near white is tested first, so (255, 0, 0) is NearWhite although its lowest channel is 0.
  if (std::max({r, g, b}) >= 255 - kNearLevels) return ToneClass::NearWhite;
  if (std::min({r, g, b}) <= kNearLevels) return ToneClass::NearBlack;
  return ToneClass::Inside;
}

// Paints over the colours in place and keeps the fourth byte; a histogram taken afterwards would
// count the marks.
std::size_t MarkClipping(std::uint8_t* rgba, std::size_t n) {
  std::size_t marked = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* p = rgba + 4 * i;
    const ToneClass c = ClassifyLevels(p[0], p[1], p[2]);
    if (c == ToneClass::Inside) continue;
    const std::uint8_t* mark = c == ToneClass::NearWhite ? kNearWhiteMark : kNearBlackMark;
    std::copy(mark, mark + 3, p);
    ++marked;
  }
  return marked;
}
