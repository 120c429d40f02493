// Reading the picture through the image library and separating its colour.
#include "ImageReading.h"

#include <Magick++.h>

#include <cmath>
#include <exception>
#include <iostream>
#include <new>
#include <vector>

#include "FpTraps.h"
#include "PictureChecks.h"
#include "UprightPicture.h"
#include "WorkingSpace.h"

namespace {

// The picture's colour fractions as the library gives them, pixel (x, y) at y * Width + x.
struct PictureColours {
  int Width = 0, Height = 0;
  std::vector<double> Red, Green, Blue;
  int Orientation = 1;
};

// Everything the image library does, with the floating-point traps off: it computes with NaN
// and infinities on purpose (libxml2 for XMP metadata and SVG, the float coders). False when the
// picture is unusable, the reason printed. Running out of memory is left to the caller.
bool ReadColours(const std::string& FileName, PictureColours& Colours) {
  const ScopedFpTraps LibraryTraps(0);
  Magick::Image Picture;
  std::string Remark;
  try {
    Picture.read(FileName);
  } catch (const Magick::Warning& W) {
    // The picture was read; the library only remarks on it.
    std::cerr << "Warning on the picture \"" << FileName << "\": " << W.what() << std::endl;
    Remark = W.what();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& E) {
    ReportPictureLoadError(FileName, E.what());
    return false;
  }
  try {
    const std::string Unusable = UnusablePictureReason(FileName, Picture);
    if (!Unusable.empty()) {
      ReportPictureLoadError(FileName, Unusable + ResourcePolicyNote(Remark));
      return false;
    }
    // An embedded profile, or CMYK, CIELab and the like, which hold no red, green and blue
    // channels to take.
    try {
      const std::string Note = WorkingSpaceNote(FileName, ConvertToWorkingSpace(Picture));
      if (!Note.empty()) std::cerr << Note << std::endl;
    } catch (const Magick::Warning& W) {
      std::cerr << "Warning on the picture \"" << FileName << "\": " << W.what() << std::endl;
    }
    Colours.Orientation = TurnUpright(Picture);
    const int Width = static_cast<int>(Picture.columns());
    const int Height = static_cast<int>(Picture.rows());
    // Palette pictures are turned into direct colour first: for a palette picture the library's
    // pixelColor(x, y) returns the palette entry of the last pixel fetched, not of (x, y). The
    // conversion keeps every colour exactly.
    if (Picture.classType() == Magick::PseudoClass) Picture.classType(Magick::DirectClass);

    const std::size_t n = static_cast<std::size_t>(Width) * Height;
    Colours.Red.resize(n);
    Colours.Green.resize(n);
    Colours.Blue.resize(n);
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        Magick::ColorRGB Pixel;
        Pixel = Picture.pixelColor(x, y);
        const std::size_t i = static_cast<std::size_t>(y) * Width + x;
        Colours.Red[i] = Pixel.red();
        Colours.Green[i] = Pixel.green();
        Colours.Blue[i] = Pixel.blue();
      }
    Colours.Width = Width;
    Colours.Height = Height;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& E) {
    ReportPictureLoadError(FileName, E.what());
    return false;
  }
  return true;
}

}  // namespace

bool PingPicture(const std::string& FileName, int& Width, int& Height) {
  const ScopedFpTraps LibraryTraps(0);
  try {
    Magick::Image Picture;
    Picture.ping(FileName);
    Width = static_cast<int>(Picture.columns());
    Height = static_cast<int>(Picture.rows());
    return Width > 0 && Height > 0;
  } catch (const std::exception&) {
    return false;
  }
}

void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance) {
  int Orientation = 1;
  ReadImage(FileName, RbyL, GbyL, BbyL, Luminance, Orientation);
}

void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance, int& Orientation) {
  PictureColours Colours;
  if (!ReadColours(FileName, Colours)) return;
  Orientation = Colours.Orientation;
  const int Width = Colours.Width;
  const int Height = Colours.Height;
  RbyL = Gridel(Height, Width);
  GbyL.resize(RbyL);
  BbyL.resize(RbyL);
  Luminance.resize(RbyL);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * Width + x;
      const double R = std::pow(Colours.Red[i], 2.2);
      const double G = std::pow(Colours.Green[i], 2.2);
      const double B = std::pow(Colours.Blue[i], 2.2);
      const double L = 0.3 * R + 0.7 * G + 0.01 * B + 0.01;
      Luminance(y, x) = L;
      RbyL(y, x) = R / L;
      GbyL(y, x) = G / L;
      BbyL(y, x) = B / L;
    }
}
