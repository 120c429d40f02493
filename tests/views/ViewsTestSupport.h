// Shared helpers of the view tests: grids from row lists, and the colours of a picture read back
// with the OpenEXR library. The tests run in a TempWorkDir, whose "output" folder is where the
// detectors write their pictures.
#ifndef VIEWS_TEST_SUPPORT_H
#define VIEWS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "ExrRead.h"
#include "Gridel.h"
#include "TempWorkDir.h"

inline Gridel GridOf(std::initializer_list<std::initializer_list<double>> Rows) {
  const int NR = static_cast<int>(Rows.size());
  const int NC = NR > 0 ? static_cast<int>(Rows.begin()->size()) : 0;
  Gridel G(NR, NC);
  int r = 0;
  for (const auto& Row : Rows) {
    int c = 0;
    for (double v : Row) G(r, c++) = v;
    ++r;
  }
  return G;
}

inline Gridel ConstantGrid(int NR, int NC, double v) {
  Gridel G(NR, NC);
  for (int r = 0; r < NR; ++r)
    for (int c = 0; c < NC; ++c) G(r, c) = v;
  return G;
}

// Expected colour of every pixel: 'R' red, 'G' green, 'Y' both, '.' black; one string per row,
// row 0 first, which must be the top scan line of the file. Blue is 0 and alpha 1 everywhere.
inline ::testing::AssertionResult PictureIs(const std::string& Name,
                                             const std::vector<std::string>& Rows) {
  if (!std::filesystem::exists(Name)) return ::testing::AssertionFailure() << Name << " missing";
  const ExrPicture P = ReadExr(Name);
  const int H = static_cast<int>(Rows.size());
  const int W = H > 0 ? static_cast<int>(Rows[0].size()) : 0;
  if (P.width != W || P.height != H)
    return ::testing::AssertionFailure()
           << Name << " is " << P.width << " x " << P.height << ", expected " << W << " x " << H;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const char Want = Rows[r][c];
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
