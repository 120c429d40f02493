// Reading the picture through the image library and separating its colour.
#include "ImageReading.h"

#include <Magick++.h>

#include <cmath>
#include <exception>
#include <iostream>

namespace {

void ReportLoadError(const std::string& FileName, const std::string& Reason) {
  std::cout << "Error loading " << FileName << std::endl;
  std::cerr << "Cannot read the picture \"" << FileName << "\": " << Reason << std::endl;
}

}  // namespace

void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance) {
  Magick::Image Picture;
  try {
    Picture.read(FileName);
  } catch (const Magick::Warning& W) {
    // The picture was read; the library only remarks on it.
    std::cerr << "Warning on the picture \"" << FileName << "\": " << W.what() << std::endl;
  } catch (const std::exception& E) {
    ReportLoadError(FileName, E.what());
    return;
  }
  const Magick::Geometry Size = Picture.size();
  const int Width = static_cast<int>(Size.width());
  const int Height = static_cast<int>(Size.height());
  if (Width == 0 || Height == 0 || !Picture.isValid()) {
    ReportLoadError(FileName, "the picture has no pixels or is not valid");
    return;
  }

  // Palette pictures are turned into direct colour first: for a palette picture the library's
  // pixelColor(x, y) returns the palette entry of the last pixel fetched, not of (x, y). The
  // conversion keeps every colour exactly.
  if (Picture.classType() == Magick::PseudoClass) Picture.classType(Magick::DirectClass);

  RbyL = Gridel(Height, Width);
  GbyL.resize(RbyL);
  BbyL.resize(RbyL);
  Luminance.resize(RbyL);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      Magick::ColorRGB Pixel;
      Pixel = Picture.pixelColor(x, y);
      const double R = std::pow(Pixel.red(), 2.2);
      const double G = std::pow(Pixel.green(), 2.2);
      const double B = std::pow(Pixel.blue(), 2.2);
      const double L = 0.3 * R + 0.7 * G + 0.01 * B + 0.01;
      Luminance(y, x) = L;
      RbyL(y, x) = R / L;
      GbyL(y, x) = G / L;
      BbyL(y, x) = B / L;
    }
}
