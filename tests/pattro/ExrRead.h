// Reads an RGBA EXR file back with the OpenEXR library, scan line 0 (top of the file) first.
#ifndef EXRREAD_H
#define EXRREAD_H

#include <OpenEXR/ImfRgbaFile.h>

#include <string>
#include <vector>

struct ExrPicture {
  int width = 0, height = 0;
  std::vector<Imf::Rgba> pixels;  // scan line r, column j at r * width + j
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
  return p;
}

#endif
