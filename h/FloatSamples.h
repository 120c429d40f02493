// Float pictures whose values the image library would change without a word.
//
// The library holds pixels as 16-bit quanta: reading a float file it turns a NaN into black and an
// infinity into white, and clips every other value to [0, 1]. A picture with a value that is not
// finite is refused instead, and this finds the value; the clipped values are counted, so that
// the programs can say how many there were.
#ifndef FLOAT_SAMPLES_H
#define FLOAT_SAMPLES_H

#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FpTraps.h"

// What a float file holds that the library would change: the first colour sample that is not a
// finite number ("" when there is none) and how many colour samples lie outside [0, 1].
struct FloatSurvey {
  std::string FirstNonFinite;
  long long OutsideUnitRange = 0;
};

// The helpers of SurveyFloatSamples.
namespace float_samples {

// The sample's kind by its bits, so that nothing is computed with it: "" for a finite one.
inline std::string NonFiniteKind(std::uint32_t Bits) {
  if (((Bits >> 23) & 0xFF) != 0xFF) return "";
  if ((Bits & 0x7FFFFF) != 0) return "NaN";
  return (Bits >> 31) != 0 ? "-infinity" : "+infinity";
}

inline std::string At(const std::string& Kind, long long Row, long long Column) {
  std::ostringstream Text;
  Text << Kind << " at row " << Row << ", column " << Column;
  return Text.str();
}

// PFM: "PF" (colour) or "Pf" (grey), width, height and scale as text, one white-space character,
// then the rows from the bottom up, four bytes a sample, little-endian when the scale is negative.
// Counts Bits, a finite single-precision sample, when it lies outside [0, 1]; compared as a
// number only once its bits have shown that it is finite.
inline void CountOutside(std::uint32_t Bits, FloatSurvey& Survey) {
  float v;
  static_assert(sizeof v == sizeof Bits, "float is not 32 bits");
  std::memcpy(&v, &Bits, sizeof v);
  if (v < 0.0f || v > 1.0f) ++Survey.OutsideUnitRange;
}

inline FloatSurvey SurveyPfm(const std::string& FileName) {
  FloatSurvey Survey;
  std::ifstream In(FileName, std::ios::binary);
  std::string Type;
  long long Width = 0, Height = 0;
  double Scale = 0;
  if (!(In >> Type >> Width >> Height >> Scale) || (Type != "PF" && Type != "Pf")) return Survey;
  if (Width <= 0 || Height <= 0 || Scale == 0) return Survey;
  In.get();
  const int Channels = Type == "PF" ? 3 : 1;
  const bool LittleEndian = Scale < 0;
  std::vector<unsigned char> Row(static_cast<std::size_t>(Width) * Channels * 4);
  for (long long FileRow = 0; FileRow < Height; ++FileRow) {
    if (!In.read(reinterpret_cast<char*>(Row.data()), static_cast<std::streamsize>(Row.size())))
      return Survey;
    for (std::size_t s = 0; s < Row.size() / 4; ++s) {
      const unsigned char* b = &Row[4 * s];
      const std::uint32_t Bits = LittleEndian
                                     ? (std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 |
                                        std::uint32_t(b[1]) << 8 | b[0])
                                     : (std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 |
                                        std::uint32_t(b[2]) << 8 | b[3]);
      const std::string Kind = NonFiniteKind(Bits);
      if (!Kind.empty()) {
        Survey.FirstNonFinite =
            At(Kind, Height - 1 - FileRow, static_cast<long long>(s) / Channels);
        return Survey;
      }
      CountOutside(Bits, Survey);
    }
  }
  return Survey;
}

inline FloatSurvey SurveyExr(const std::string& FileName) {
  const ScopedFpTraps LibraryTraps(0);
  FloatSurvey Survey;
  try {
    Imf::RgbaInputFile File(FileName.c_str());
    const Imath::Box2i Window = File.dataWindow();
    const long long Width = static_cast<long long>(Window.max.x) - Window.min.x + 1;
    const long long Height = static_cast<long long>(Window.max.y) - Window.min.y + 1;
    if (Width <= 0 || Height <= 0) return Survey;
    Imf::Array2D<Imf::Rgba> Row(1, Width);
    for (int y = Window.min.y; y <= Window.max.y; ++y) {
      // One scan line at a time: the frame buffer's origin moves with the line read.
      File.setFrameBuffer(&Row[0][0] - Window.min.x - static_cast<long long>(y) * Width, 1, Width);
      File.readPixels(y);
      for (long long x = 0; x < Width; ++x)
        for (const half* h : {&Row[0][x].r, &Row[0][x].g, &Row[0][x].b}) {
          if (!h->isFinite()) {
            Survey.FirstNonFinite =
                At(h->isNan() ? "NaN" : (h->isNegative() ? "-infinity" : "+infinity"),
                   y - Window.min.y, x);
            return Survey;
          }
          if (h->isNegative() ? !h->isZero() : static_cast<float>(*h) > 1.0f)
            ++Survey.OutsideUnitRange;
        }
    }
  } catch (const std::exception&) {
    // The library's own reading decides about a file OpenEXR cannot read.
    return FloatSurvey();
  }
  return Survey;
}

}  // namespace float_samples

#include "FloatSampleFormats.h"

// For a picture the library read as Magick "PFM", "EXR", "TIFF", "MIFF" or "FITS" from the file
// FileName: the first colour sample, rows from the top and columns in order, that is not a finite
// number, described as "NaN at row 1, column 2" (or "+infinity ...", "-infinity ..."), and the
// number of colour samples before it outside [0, 1] (all of them when every sample is finite).
// Nothing is found for other formats, for files whose samples are not floats, and when the
// file cannot be read again (the library's own reading decides then). FITS values are not counted:
// the library scales them to the range the file holds rather than clipping them. Runs OpenEXR and
// libtiff with the floating-point traps off. Header-only: the decomposer and the test-image tool
// both refuse such pictures. Link OpenEXR, libtiff and FpTraps.
inline FloatSurvey SurveyFloatSamples(const std::string& FileName, const std::string& Magick) {
  if (Magick == "PFM") return float_samples::SurveyPfm(FileName);
  if (Magick == "EXR") return float_samples::SurveyExr(FileName);
  if (Magick == "TIFF") return float_samples::SurveyTiff(FileName);
  if (Magick == "MIFF") return float_samples::SurveyMiff(FileName);
  if (Magick == "FITS") return float_samples::SurveyFits(FileName);
  return FloatSurvey();
}

// The first non-finite sample alone, as described above.
inline std::string FirstNonFiniteSample(const std::string& FileName, const std::string& Magick) {
  return SurveyFloatSamples(FileName, Magick).FirstNonFinite;
}

#endif  // FLOAT_SAMPLES_H
