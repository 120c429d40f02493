// EXR_IO: writes a float pixel buffer, rows bottom to top as OpenGL hands them over, to an
// upright RGBA half-float OpenEXR file. This header only turns the buffer into pixels in file
// order; the file is written by WriteHalfRgbaExr (h/HalfExrFile.h), as PFMImage's are.
#ifndef EXR_IO_H
#define EXR_IO_H

#include <OpenEXR/ImfRgba.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "HalfExrFile.h"

template <typename T>
class t_EXR_IO;

template <>
class t_EXR_IO<float> {
 public:
  // Writes the W x H buffer `pix` of nC floats per pixel (4: RGBA; 3: RGB, alpha 1; 1: grey,
  // alpha 1) and returns true. Another nC throws "Unexpected case in EXR_IO." before any file
  // is created. Values are converted to half as they are, without clamping. The library's
  // exception leaves this function when the file cannot be created or written.
  static bool SaveEXR(const char* filename, int W, int H, const float* pix, int nC) {
    if (nC != 4 && nC != 3 && nC != 1) throw std::runtime_error("Unexpected case in EXR_IO.");
    const std::size_t w = static_cast<std::size_t>(W < 0 ? 0 : W);
    const std::size_t h = static_cast<std::size_t>(H < 0 ? 0 : H);
    std::vector<Imf::Rgba> pixels(w * h);
    for (std::size_t r = 0; r < h; ++r) {
      // File row r (from the top) is buffer row h - 1 - r (buffers run bottom to top).
      const std::size_t row = h - 1 - r;
      for (std::size_t i = 0; i < w; ++i) {
        const float* in = pix + (row * w + i) * static_cast<std::size_t>(nC);
        Imf::Rgba& out = pixels[r * w + i];
        if (nC == 4) {
          out = Imf::Rgba(in[0], in[1], in[2], in[3]);
        } else if (nC == 3) {
          out = Imf::Rgba(in[0], in[1], in[2], 1.0f);
        } else {
          out = Imf::Rgba(in[0], in[0], in[0], 1.0f);
        }
      }
    }
    WriteHalfRgbaExr(filename, W, H, pixels.data());
    return true;
  }
};

#endif
