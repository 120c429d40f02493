// Bringing a picture read by Magick++ to RGB channels before its pixels are taken.
//
// The library keeps a picture's pixels in the colour space of its file: a CMYK JPEG holds C, M, Y
// (and K apart), a CIELab TIFF holds L, a and b in the slots that are read as red, green and
// blue. Those are converted to sRGB by the library. Pictures whose channels already are red,
// green and blue (sRGB, or linear RGB as EXR files and PNG files with gamma 1 are read) or grey
// levels are left exactly as read, so their values do not change by a rounding.
// Callers run this with the floating-point traps off (FpTraps.h: ScopedFpTraps with no traps).
#ifndef PICTURETOSRGB_H
#define PICTURETOSRGB_H

#include <Magick++.h>

// True when the picture's channels are taken as red, green and blue as they are.
inline bool HasRGBChannels(const Magick::Image& Picture) {
  switch (Picture.colorSpace()) {
    case MagickCore::UndefinedColorspace:
    case MagickCore::sRGBColorspace:
    case MagickCore::RGBColorspace:
    case MagickCore::scRGBColorspace:
    case MagickCore::GRAYColorspace:
    case MagickCore::LinearGRAYColorspace:
    case MagickCore::TransparentColorspace:
      return true;
    default:
      return false;
  }
}

// Converts the picture to sRGB unless its channels already are RGB or grey.
inline void ConvertToSRGB(Magick::Image& Picture) {
  if (!HasRGBChannels(Picture)) Picture.colorSpace(MagickCore::sRGBColorspace);
}

#endif
