// Reads an RGBA EXR file back with the OpenEXR library, as stored: scan line 0 (the top of the
// file) first, whatever the file's line order, together with the header settings tests check.
// The OpenEXR library's errors (a missing or broken file) come out as its exceptions.
#ifndef TEST_SUPPORT_EXR_READ_H
#define TEST_SUPPORT_EXR_READ_H

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <cstddef>
#include <string>
#include <vector>

struct ExrPicture {
  int width = 0, height = 0;
  std::vector<Imf::Rgba> pixels;  // scan line r, column j at r * width + j
  // The header's settings, as read from the file (the initial values are placeholders only).
  Imf::Compression compression = Imf::NO_COMPRESSION;
  Imf::LineOrder lineOrder = Imf::DECREASING_Y;
  Imf::RgbaChannels channels = Imf::WRITE_R;
  const Imf::Rgba& At(int r, int j) const { return pixels[r * width + j]; }
};

inline ExrPicture ReadExr(const std::string& name) {
  Imf::RgbaInputFile file(name.c_str());
  const Imath::Box2i dw = file.dataWindow();
  ExrPicture p;
  p.width = dw.max.x - dw.min.x + 1;
  p.height = dw.max.y - dw.min.y + 1;
  p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
  file.setFrameBuffer(p.pixels.data() - dw.min.x - dw.min.y * p.width, 1, p.width);
  file.readPixels(dw.min.y, dw.max.y);
  p.compression = file.header().compression();
  p.lineOrder = file.header().lineOrder();
  p.channels = file.channels();
  return p;
}

#endif  // TEST_SUPPORT_EXR_READ_H
