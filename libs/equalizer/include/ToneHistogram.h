// The histogram of a shown picture on the 8-bit display scale, and its clipping: the share of
// pixels at or beyond black and white (a channel at level 0 or 255 once clamped and rounded to
// 8 bits), and of pixels within 2 levels of them (a channel at level 2 or below, 253 or above).
// The levels of a float value are those the exports write: clamp to [0, 1], times 255, rounded
// to nearest. The luminance of a pixel is 0.2126 R + 0.7152 G + 0.0722 B of its levels (Rec.
// 709), rounded to the nearest level.
#ifndef TONEHISTOGRAM_H
#define TONEHISTOGRAM_H

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int kNearLevels = 2;  // "near" black: levels 0 to 2; near white: 253 to 255

enum class ToneClass : std::uint8_t { Inside = 0, NearBlack = 1, NearWhite = 2 };

struct ToneHistogram {
  std::array<std::uint32_t, 256> lum{}, red{}, green{}, blue{};
  std::size_t pixels = 0;
  std::size_t atBlack = 0;    // a channel at level 0
  std::size_t atWhite = 0;    // a channel at level 255
  std::size_t nearBlack = 0;  // a channel at level 2 or below (the pixels at black included)
  std::size_t nearWhite = 0;  // a channel at level 253 or above (those at white included)

  void Add(unsigned r, unsigned g, unsigned b);
  // The share of the pixels, 0 for an empty histogram.
  double Share(std::size_t count) const;
};

// The 8-bit level of a display value.
unsigned DisplayLevel(float v);

// Of n RGBA byte pixels (what the view shows) and of n RGBA float pixels (the full picture).
ToneHistogram HistogramOfBytes(const std::uint8_t* rgba, std::size_t n);
ToneHistogram HistogramOfPixels(const float* rgba, std::size_t n);

// How the clipping view marks a pixel of these levels: near white wins when both hold (a
// channel blown while another is crushed is a highlight problem first).
ToneClass ClassifyLevels(unsigned r, unsigned g, unsigned b);

// The clipping view: n RGBA byte pixels with those near white painted kNearWhiteMark and those
// near black kNearBlackMark, the others unchanged. Returns how many were painted.
constexpr std::uint8_t kNearWhiteMark[3] = {255, 0, 0};
constexpr std::uint8_t kNearBlackMark[3] = {0, 64, 255};
std::size_t MarkClipping(std::uint8_t* rgba, std::size_t n);

#endif
