// The one way our programs write an OpenEXR file: half-float RGBA, all four channels stored,
// PIZ compression, scan lines in increasing Y. Callers fill the pixels in file order.
#ifndef HALF_EXR_FILE_H
#define HALF_EXR_FILE_H

#include <Imath/ImathVec.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgba.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <cstddef>

// Writes the W x H pixels, scan line 0 (the top of the picture) first and W pixels a line, to
// FileName. The OpenEXR library's exception leaves this function when the file cannot be
// created or written.
inline void WriteHalfRgbaExr(const char* FileName, int W, int H, const Imf::Rgba* Pixels) {
  Imf::Header Header(W, H, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                     Imf::PIZ_COMPRESSION);
  Imf::RgbaOutputFile File(FileName, Header, Imf::WRITE_RGBA);
  File.setFrameBuffer(Pixels, 1, static_cast<std::size_t>(W < 0 ? 0 : W));
  File.writePixels(H);
}

#endif  // HALF_EXR_FILE_H
