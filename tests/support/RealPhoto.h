// Real test data: crops of the image library's built-in rose picture (70 x 46), also as read
// at another size. Header only; link SifraJob (its picture reading) and the decomposer's grid.
#ifndef TEST_SUPPORT_REAL_PHOTO_H
#define TEST_SUPPORT_REAL_PHOTO_H

#include <Magick++.h>

#include <cmath>
#include <string>

#include "Gridel.h"
#include "ImageReading.h"

// ln(0.1 + L) of the Rows x Cols crop of Picture (the rose: picture, or it at another size such
// as "rose:[210x138]") whose top-left pixel is (Row0, Col0), L being the luminance the
// decomposer forms.
inline Gridel RoseCrop(int Row0, int Col0, int Rows, int Cols,
                       const std::string& Picture = "rose:") {
  static const bool Initialised = (Magick::InitializeMagick(nullptr), true);
  (void)Initialised;
  Gridel RbyL(0, 0), GbyL(0, 0), BbyL(0, 0), L(0, 0);
  ReadImage(Picture, RbyL, GbyL, BbyL, L);
  Gridel Crop(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) Crop(r, c) = std::log(0.1 + L(Row0 + r, Col0 + c));
  return Crop;
}

#endif  // TEST_SUPPORT_REAL_PHOTO_H
