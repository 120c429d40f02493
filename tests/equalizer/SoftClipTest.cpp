// Soft clip: continuous in value and slope, monotone, the identity away from the ends, and never
// the extreme levels of a file where the hard clip puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ImageExport.h"
#include "SoftClip.h"

TEST(SoftClip, IsTheIdentityFromAQuarterToThreeQuartersAndMonotoneEverywhere) {
  for (float v = 0.25f; v <= 0.75f; v = std::nextafter(v, 1.0f) + 1e-4f) EXPECT_EQ(SoftClip(v), v);
  EXPECT_EQ(SoftClip(0.25f), 0.25f);
  EXPECT_EQ(SoftClip(0.75f), 0.75f);
  float last = SoftClip(-1000.0f);
  for (double v = -3.0; v <= 4.0; v += 1.0 / 4096) {
    const float f = SoftClip(static_cast<float>(v));
    EXPECT_GE(f, last) << v;
    EXPECT_GT(f, 0.0f);
    EXPECT_LT(f, 1.0f);
    last = f;
  }
  EXPECT_LE(SoftClip(1e30f), kSoftClipTop);
  EXPECT_GE(SoftClip(-1e30f), kSoftClipBottom);
}

TEST(SoftClip, IsContinuousInValueAndSlopeAtBothKnees) {
  for (double knee : {0.25, 0.75}) {
    for (double h : {1e-3, 1e-4}) {
      const double below = SoftClip(static_cast<float>(knee - h));
      const double above = SoftClip(static_cast<float>(knee + h));
      // Slope 1 on both sides: the curve follows the identity to second order.
      EXPECT_NEAR(below, knee - h, 4 * h * h / (kSoftClipKnee - kSoftClipBottom) + 1e-7) << knee;
      EXPECT_NEAR(above, knee + h, 4 * h * h / (kSoftClipKnee - kSoftClipBottom) + 1e-7) << knee;
    }
  }
}

TEST(SoftClip, NoPixelAtTheExtremeLevelsWhereTheHardClipPutThem) {
  // A row from far below black to far above white, as a boosted detail gives.
  const int w = 64;
  std::vector<float> hard(4 * w), soft;
  for (int i = 0; i < w; ++i)
    for (int c = 0; c < 4; ++c) hard[4 * i + c] = c == 3 ? 1.0f : -0.8f + 2.6f * i / (w - 1);
  soft = hard;
  SoftClipPixels(w, soft.data());
  for (int depth : {8, 16}) {
    const QuantizedPicture h = Quantize(w, 1, hard.data(), depth);
    const QuantizedPicture s = Quantize(w, 1, soft.data(), depth);
    EXPECT_GT(h.clipped.white, 0u);
    EXPECT_GT(h.clipped.black, 0u);
    EXPECT_EQ(s.clipped.white + s.clipped.black, 0u);
    int extremesHard = 0;
    for (std::size_t i = 0; i < s.samples.size(); ++i) {
      extremesHard += h.samples[i] == 0 || h.samples[i] == 65535;
      EXPECT_NE(s.samples[i], 0) << i;
      EXPECT_NE(s.samples[i], 65535) << i;
      const float v = hard[4 * (i / 3)];
      if (v >= 0.25f && v <= 0.75f) {
        EXPECT_EQ(s.samples[i], h.samples[i]) << i;
      }
    }
    EXPECT_GT(extremesHard, 0);
    // Alpha is not touched.
    for (int i = 0; i < w; ++i) EXPECT_EQ(soft[4 * i + 3], 1.0f);
  }
}
