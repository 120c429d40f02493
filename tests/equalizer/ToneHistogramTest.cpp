// The histogram's levels are the exported file's levels, and its clipping counts and marks take
// the bands of 2 levels at both ends.
#include <gtest/gtest.h>

#include <vector>

#include "ImageExport.h"
#include "ToneHistogram.h"

TEST(ToneHistogram, LevelsAreThoseOfTheExportedFileAndTheBandsAreTwoLevelsWide) {
  // On the rounding edges of the levels that matter the level is the file's.
  std::vector<float> edges;
  for (double level : {0.5, 2.5, 252.5, 254.5})
    for (int c = 0; c < 4; ++c) edges.push_back(static_cast<float>(level / 255.0));
  const QuantizedPicture q = Quantize(4, 1, edges.data(), 8);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(257 * DisplayLevel(edges[4 * i]), q.samples[3 * i]);
  // Values either side of them.
  std::vector<float> pix;
  for (double level :
       {-3.0, 0.0, 0.4, 0.6, 2.4, 2.6, 128.0, 252.4, 252.6, 254.4, 254.6, 255.0, 300.0})
    for (int c = 0; c < 4; ++c) pix.push_back(c == 3 ? 1.0f : static_cast<float>(level / 255.0));
  const std::size_t n = pix.size() / 4;
  const ToneHistogram h = HistogramOfPixels(pix.data(), n);
  EXPECT_EQ(h.pixels, n);
  EXPECT_EQ(h.atBlack, 3u);    // -3, 0, 0.4
  EXPECT_EQ(h.nearBlack, 5u);  // and 0.6, 2.4
  EXPECT_EQ(h.atWhite, 3u);    // 254.6, 255, 300
  EXPECT_EQ(h.nearWhite, 5u);  // and 252.6, 254.4
  EXPECT_EQ(h.lum[128], 1u);
  EXPECT_EQ(h.lum[0], 3u);
  // A pixel crushed in one channel and blown in another counts at both ends, marked as white.
  std::vector<std::uint8_t> bytes = {0, 255, 128, 255, 2, 100, 100, 255, 3, 252, 100, 255};
  const ToneHistogram b = HistogramOfBytes(bytes.data(), 3);
  EXPECT_EQ(b.atBlack, 1u);
  EXPECT_EQ(b.nearBlack, 2u);
  EXPECT_EQ(b.atWhite, 1u);
  EXPECT_EQ(MarkClipping(bytes.data(), 3), 2u);
  EXPECT_EQ(
      std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
      (std::vector<std::uint8_t>{kNearWhiteMark[0], kNearWhiteMark[1], kNearWhiteMark[2], 255,
                                 kNearBlackMark[0], kNearBlackMark[1], kNearBlackMark[2], 255}));
  EXPECT_EQ(bytes[8], 3);  // inside both bands: unchanged
}
