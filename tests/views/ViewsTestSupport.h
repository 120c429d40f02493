// Shared helpers of the view tests: the colours of a picture read back with the OpenEXR library.
// Grids come from row tables (GridRows.h); the tests run in a TempWorkDir, whose "output" folder
// is where the detectors write their pictures.
#ifndef VIEWS_TEST_SUPPORT_H
#define VIEWS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExrRead.h"
#include "GridRows.h"
#include "TempWorkDir.h"

// Expected colour of every pixel: 'R' red, 'G' green, 'Y' both, '.' black; one string per row,
// row 0 first, which must be the top scan line of the file. Blue is 0 and alpha 1 everywhere.
inline ::testing::AssertionResult PictureIs(const std::string& Name,
                                            const std::vector<std::string>& Texts) {
  if (!std::filesystem::exists(Name)) return ::testing::AssertionFailure() << Name << " missing";
  const ExrPicture P = ReadExr(Name);
  const int H = static_cast<int>(Texts.size());
  const int W = H > 0 ? static_cast<int>(Texts[0].size()) : 0;
  if (P.width != W || P.height != H)
    return ::testing::AssertionFailure()
           << Name << " is " << P.width << " x " << P.height << ", expected " << W << " x " << H;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const char Want = Texts[r][c];
      const float R = (Want == 'R' || Want == 'Y') ? 1.0f : 0.0f;
      const float G = (Want == 'G' || Want == 'Y') ? 1.0f : 0.0f;
      const Imf::Rgba& Px = P.At(r, c);
      if (float(Px.r) != R || float(Px.g) != G || float(Px.b) != 0.0f || float(Px.a) != 1.0f)
        return ::testing::AssertionFailure()
               << Name << " pixel (" << r << ", " << c << ") is (" << float(Px.r) << ", "
               << float(Px.g) << ", " << float(Px.b) << ", " << float(Px.a) << "), expected '"
               << Want << "'";
    }
  return ::testing::AssertionSuccess();
}

inline std::vector<std::string> BlackRows(int NR, int NC) {
  return std::vector<std::string>(NR, std::string(NC, '.'));
}

#endif  // VIEWS_TEST_SUPPORT_H
