// Picture reading, writing and quantum conversion for Pattro.
#include "PictureIO.h"

#include <exception>
#include <iostream>

// QuantumRange names Quantum unqualified.
using MagickCore::Quantum;

bool LoadPicture(const std::string& name, Magick::Image& picture) {
  bool read = false;
  try {
    picture.read(name);
    read = true;
  } catch (const Magick::Warning&) {
    // A warning still leaves a picture behind; the checks below decide whether it is usable.
    read = true;
  } catch (const std::exception&) {
  }
  if (!read || !picture.isValid() || picture.columns() == 0 || picture.rows() == 0) {
    std::cout << "Error loading " << name << std::endl;
    return false;
  }
  return true;
}

bool SavePicture(Magick::Image& picture, const std::string& name) {
  try {
    picture.write(name);
  } catch (const Magick::Warning& w) {
    // The picture was written; the warning is worth showing but is not a failure.
    std::cerr << w.what() << std::endl;
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return false;
  }
  return true;
}

Magick::Image WhitePicture(std::size_t width, std::size_t height) {
  return Magick::Image(Magick::Geometry(width, height), Magick::ColorRGB(1.0, 1.0, 1.0));
}

double QuantumToFraction(Magick::Quantum q) { return static_cast<double>(q) / QuantumRange; }

Magick::Quantum FractionToQuantum(double v) {
  if (!(v > 0.0)) return 0;  // NaN too
  if (v >= 1.0) return QuantumRange;
  return static_cast<Magick::Quantum>(v * QuantumRange);
}

void SetColumnGrey(Magick::Image& picture, std::size_t x, double v) {
  const std::size_t rows = picture.rows();
  const Magick::Quantum q = FractionToQuantum(v);
  picture.modifyImage();
  Magick::PixelPacket* column = picture.getPixels(static_cast<ssize_t>(x), 0, 1, rows);
  for (std::size_t y = 0; y < rows; ++y) {
    column[y].red = q;
    column[y].green = q;
    column[y].blue = q;
    column[y].opacity = 1;
  }
  picture.syncPixels();
}
