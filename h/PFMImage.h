// PFMImage: an in-memory RGB image of single-precision floats, row 0 at the top, with writers for
// the portable float map (PFM, written byte by byte) and for half-float RGBA OpenEXR files.
//
// Header-only so that every program that paints float pictures carries the same class without a
// separate library. Link the CMake target `PFMImage` (include path, the EXR writer and OpenEXR).
#ifndef PFMIMAGE_H
#define PFMIMAGE_H

#include <OpenEXR/ImfRgba.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "HalfExrFile.h"

typedef float PFMChannel;

// One pixel; assignment keeps magnitudes only, so every pixel written through `=` is non-negative.
struct PFMPixel {
  PFMChannel r, g, b;

  PFMPixel() : r(0), g(0), b(0) {}
  PFMPixel(PFMChannel r_, PFMChannel g_, PFMChannel b_) : r(r_), g(g_), b(b_) {}
  // Construction copies the values as they are; only assignment drops the signs.
  PFMPixel(const PFMPixel&) = default;

  // Taking B by value makes this the only assignment operator, for lvalues and rvalues alike.
  PFMPixel& operator=(PFMPixel B) {
    r = std::fabs(B.r);
    g = std::fabs(B.g);
    b = std::fabs(B.b);
    return *this;
  }
};
static_assert(sizeof(PFMPixel) == 12, "PFMPixel must be three packed floats");

union UFUnion {
  unsigned char b[4];
  PFMChannel val;
};
static_assert(sizeof(UFUnion) == 4, "UFUnion must be four bytes");

class PFMImage {
 public:
  PFMPixel* pixels;
  int width;
  int height;
  std::string _ID;
  double _MaxApproxPower;
  double _AvgApproxPower;
  double _TotalApproxPower;

  // A negative size is a programming error and throws std::invalid_argument; a size with one
  // side 0 owns an empty pixel array.
  PFMImage(int x_res, int y_res)
      : pixels(nullptr),
        width(x_res),
        height(y_res),
        _MaxApproxPower(0),
        _AvgApproxPower(0),
        _TotalApproxPower(0) {
    if (x_res < 0 || y_res < 0)
      throw std::invalid_argument("PFMImage: negative size " + std::to_string(x_res) + " x " +
                                  std::to_string(y_res));
    if (x_res + y_res != 0) pixels = new PFMPixel[PixelCount()];
  }

  // Images are values: a copy owns its own pixels (copied bit for bit, signs and all).
  PFMImage(const PFMImage& o)
      : pixels(nullptr),
        width(o.width),
        height(o.height),
        _ID(o._ID),
        _MaxApproxPower(o._MaxApproxPower),
        _AvgApproxPower(o._AvgApproxPower),
        _TotalApproxPower(o._TotalApproxPower) {
    if (o.pixels) {
      pixels = new PFMPixel[PixelCount()];
      if (PixelCount() != 0)
        std::memcpy(static_cast<void*>(pixels), o.pixels, PixelCount() * sizeof(PFMPixel));
    }
  }

  PFMImage& operator=(const PFMImage& o) {
    if (this != &o) {
      PFMImage copy(o);
      Swap(copy);
    }
    return *this;
  }

  ~PFMImage() { delete[] pixels; }

  // Row i, column j; no bounds check (0 <= i < height, 0 <= j < width).
  PFMPixel& operator()(int i, int j) {
    return pixels[static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(j)];
  }
  const PFMPixel& operator()(int i, int j) const {
    return pixels[static_cast<std::size_t>(i) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(j)];
  }

  // The value of u's bytes as they stand (CorrectEndian) or in reverse order.
  static PFMChannel Build(bool CorrectEndian, const UFUnion& u) {
    unsigned char bytes[4];
    for (int k = 0; k < 4; ++k) bytes[k] = CorrectEndian ? u.b[k] : u.b[3 - k];
    PFMChannel v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }

  // Chooses the writer by the last three characters of the name ("pfm" or "exr", case-sensitive);
  // any other name writes nothing and gives false.
  bool Write(const char* file_name, bool InvertEXR) {
    const std::size_t n = std::strlen(file_name);
    if (n <= 3) return false;
    const char* ext = file_name + n - 3;
    if (std::strcmp(ext, "pfm") == 0) return WritePFM(file_name);
    if (std::strcmp(ext, "exr") == 0) return WriteEXR(file_name, InvertEXR);
    return false;
  }

  // Header "PF", "width height", "-1.000000" (little-endian samples), then the rows from the
  // bottom one up, r g b per pixel. Returns false when the file cannot be opened or a write
  // fails; a regular file that failed part-way is removed, so a file left behind is whole.
  bool WritePFM(const char* file_name) {
    std::FILE* f = std::fopen(file_name, "w+b");
    if (!f) return false;
    std::printf("Writing PFM File %s ... \n", file_name);
    _ID = "PF";
    bool ok = std::fprintf(f, "%s\n", _ID.c_str()) >= 0 &&
              std::fprintf(f, "%d %d\n", width, height) >= 0 && std::fprintf(f, "%f\n", -1.0) >= 0;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 12);
    for (int i = height - 1; ok && i >= 0; --i) {
      unsigned char* out = row.data();
      for (int j = 0; j < width; ++j) {
        const PFMPixel& p = (*this)(i, j);
        out = PutLittleEndian(p.r, out);
        out = PutLittleEndian(p.g, out);
        out = PutLittleEndian(p.b, out);
      }
      ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    if (std::fclose(f) != 0) ok = false;
    // Only a regular file is removed: a device or pipe opened by name is left alone.
    std::error_code ec;
    if (!ok && std::filesystem::is_regular_file(file_name, ec))
      std::filesystem::remove(file_name, ec);
    return ok;
  }

  // Half-float RGBA, alpha 1, PIZ, increasing Y. Scan line r of the file is image row r when
  // Invert is true, row height-1-r otherwise. Library errors go to standard error and give false.
  bool WriteEXR(const char* file_name, bool Invert) {
    try {
      std::vector<Imf::Rgba> buf(PixelCount());
      for (int r = 0; r < height; ++r) {
        const int row = Invert ? r : height - 1 - r;
        for (int j = 0; j < width; ++j) {
          const PFMPixel& p = (*this)(row, j);
          buf[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) +
              static_cast<std::size_t>(j)] = Imf::Rgba(half(p.r), half(p.g), half(p.b), half(1.0f));
        }
      }
      WriteHalfRgbaExr(file_name, width, height, buf.data());
    } catch (const std::exception& e) {
      std::cerr << e.what() << '\n';
      return false;
    }
    return true;
  }

 private:
  std::size_t PixelCount() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }

  void Swap(PFMImage& o) {
    std::swap(pixels, o.pixels);
    std::swap(width, o.width);
    std::swap(height, o.height);
    std::swap(_ID, o._ID);
    std::swap(_MaxApproxPower, o._MaxApproxPower);
    std::swap(_AvgApproxPower, o._AvgApproxPower);
    std::swap(_TotalApproxPower, o._TotalApproxPower);
  }

  // Least significant byte first, whatever the host's byte order.
  static unsigned char* PutLittleEndian(PFMChannel v, unsigned char* out) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int k = 0; k < 4; ++k) *out++ = static_cast<unsigned char>(bits >> (8 * k));
    return out;
  }
};

#endif
