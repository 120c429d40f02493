// The one way our programs write an OpenEXR file: half-float RGBA, all four channels stored,
// PIZ compression, scan lines in increasing Y. Callers fill the pixels in file order, and may
// add attributes to the header first (chromaticities, metadata).
#ifndef HALF_EXR_FILE_H
#define HALF_EXR_FILE_H

#include <Imath/ImathVec.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgba.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <cstddef>

// The header of a W x H file: pixel aspect ratio 1, screen window centre (0, 0) and width 1.
inline Imf::Header HalfRgbaExrHeader(int W, int H) {
  return Imf::Header(W, H, 1.0f, Imath::V2f(0.0f, 0.0f), 1.0f, Imf::INCREASING_Y,
                     Imf::PIZ_COMPRESSION);
}

// Writes the pixels of the header's data window, scan line 0 (the top of the picture) first,
// to FileName. The OpenEXR library's exception leaves this function when the file cannot be
// created or written.
inline void WriteHalfRgbaExr(const char* FileName, const Imf::Header& Header,
                             const Imf::Rgba* Pixels) {
  const Imath::Box2i& D = Header.dataWindow();
  const int W = D.max.x - D.min.x + 1;
  const int H = D.max.y - D.min.y + 1;
  Imf::RgbaOutputFile File(FileName, Header, Imf::WRITE_RGBA);
  File.setFrameBuffer(Pixels, 1, static_cast<std::size_t>(W < 0 ? 0 : W));
  File.writePixels(H);
}

// The same with the plain header of a W x H file.
inline void WriteHalfRgbaExr(const char* FileName, int W, int H, const Imf::Rgba* Pixels) {
  WriteHalfRgbaExr(FileName, HalfRgbaExrHeader(W, H), Pixels);
}

#endif  // HALF_EXR_FILE_H
