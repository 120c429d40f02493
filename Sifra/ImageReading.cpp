// Reading the picture through the image library and separating its colour.
#include "ImageReading.h"

#include <Magick++.h>

#include <cmath>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "FpTraps.h"
#include "PictureChecks.h"
#include "RowShares.h"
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
    // The picture was read; the library only remarks on it, unless it found the file damaged.
    const std::string Damage = DamageReported(W);
    if (!Damage.empty()) {
      ReportPictureLoadError(FileName, "the file is damaged or cut short: " + Damage);
      return false;
    }
    std::cerr << "Warning on the picture \"" << FileName << "\": " << W.what() << std::endl;
    Remark = W.what();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& E) {
    ReportPictureLoadError(FileName, E.what());
    return false;
  }
  try {
    std::vector<std::string> Notes;
    const std::string Unusable = UnusablePictureReason(FileName, Picture, &Notes);
    if (!Unusable.empty()) {
      ReportPictureLoadError(FileName, Unusable + ResourcePolicyNote(Remark));
      return false;
    }
    for (const std::string& Note : Notes) std::cerr << Note << std::endl;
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
    // A picture row at a time: the library's pixelColor(x, y) fetches one pixel through the
    // pixel cache at each call, which took longer than the rest of reading a photo. A sample is
    // scaled to 0 .. 1 exactly as the library's colour classes scale it.
    for (int y = 0; y < Height; ++y) {
      const Magick::PixelPacket* const Row = Picture.getConstPixels(0, y, Width, 1);
      if (!Row) throw std::runtime_error("the library could not give row " + std::to_string(y));
      const std::size_t First = static_cast<std::size_t>(y) * Width;
      for (int x = 0; x < Width; ++x) {
        Colours.Red[First + x] = Magick::Color::scaleQuantumToDouble(Row[x].red);
        Colours.Green[First + x] = Magick::Color::scaleQuantumToDouble(Row[x].green);
        Colours.Blue[First + x] = Magick::Color::scaleQuantumToDouble(Row[x].blue);
      }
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
  ReadImage(FileName, RbyL, GbyL, BbyL, Luminance, Orientation, ThreadCount(1));
}

void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance, int& Orientation, ThreadCount Threads) {
  PictureColours Colours;
  if (!ReadColours(FileName, Colours)) return;
  Orientation = Colours.Orientation;
  const int Width = Colours.Width;
  const int Height = Colours.Height;
  RbyL = Gridel(Height, Width);
  GbyL.resize(RbyL);
  BbyL.resize(RbyL);
  Luminance.resize(RbyL);
  // Three powers a pixel, each pixel on its own: the picture rows are shared out (a 12 Mpixel
  // photo took more than a second here on one thread).
  ForRowsInTurn(Threads, Height, [&](int y) {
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
  });
}
