// Unusual but real pictures, made with Magick++ in the working folder: what cameras, editors and
// careless or hostile users hand to the programs. Each function writes one file and returns its
// name. Link Magick++ and OpenEXR.
#ifndef TEST_SUPPORT_HOSTILE_PICTURES_H
#define TEST_SUPPORT_HOSTILE_PICTURES_H

#include <Magick++.h>
#include <OpenEXR/ImfArray.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostile {

// The smallest XMP packet; reading it runs libxml2, which computes with NaN.
inline const std::string& XmpPacket() {
  static const std::string Packet =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
      "xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta><?xpacket end=\"w\"?>";
  return Packet;
}

// The rose: picture (70 x 46) with an XMP packet, as Name (its extension picks JPEG or PNG).
inline std::string RoseWithXmp(const std::string& Name) {
  Magick::Image Rose("rose:");
  Rose.profile("XMP", Magick::Blob(XmpPacket().data(), XmpPacket().size()));
  Rose.write(Name);
  return Name;
}

// A 20 x 10 SVG drawing: a red rectangle on white.
inline std::string RedSvg(const std::string& Name) {
  std::ofstream(Name) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                         "<rect width=\"20\" height=\"10\" fill=\"red\"/></svg>\n";
  return Name;
}

// A 4 x 3 PFM of grey 0.5 whose pixel (row 1, column 2) has Value in its green channel.
inline std::string PfmWith(const std::string& Name, float Value) {
  std::string Bytes = "PF\n4 3\n-1.000000\n";
  for (int i = 0; i < 4 * 3 * 3; ++i) {
    // PFM rasters run from the bottom row up: row 1 of 3 is the middle one either way.
    const float v = i == (1 * 4 + 2) * 3 + 1 ? Value : 0.5f;
    std::uint32_t Bits;
    std::memcpy(&Bits, &v, 4);
    for (int k = 0; k < 4; ++k) Bytes += static_cast<char>((Bits >> (8 * k)) & 0xff);
  }
  std::ofstream(Name, std::ios::binary) << Bytes;
  return Name;
}

// A 4 x 3 half-float EXR of grey 0.5 whose pixel (row 2, column 3) has Value in its blue channel.
inline std::string ExrWith(const std::string& Name, float Value) {
  Imf::Array2D<Imf::Rgba> Pixels(3, 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      Pixels[y][x] = Imf::Rgba(0.5f, 0.5f, y == 2 && x == 3 ? Value : 0.5f);
  Imf::RgbaOutputFile File(Name.c_str(), 4, 3, Imf::WRITE_RGBA);
  File.setFrameBuffer(&Pixels[0][0], 1, 4);
  File.writePixels(3);
  return Name;
}

// The rose: picture converted by the library to Space (CMYK, CIELab, ...) and written as Name.
inline std::string RoseIn(MagickCore::ColorspaceType Space, const std::string& Name) {
  Magick::Image Rose("rose:");
  Rose.colorSpace(Space);
  Rose.write(Name);
  return Name;
}

// The rose: picture as a JPEG whose frame header announces Width x Height: the library decodes
// it with only a warning (premature end of data) and allocates the whole announced picture.
inline std::string JpegAnnouncing(const std::string& Name, int Width, int Height) {
  Magick::Image Rose("rose:");
  Magick::Blob Blob;
  Rose.magick("JPEG");
  Rose.write(&Blob);
  const char* Data = static_cast<const char*>(Blob.data());
  std::vector<unsigned char> Bytes(Data, Data + Blob.length());
  // Baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
  for (std::size_t i = 0; i + 9 < Bytes.size(); ++i)
    if (Bytes[i] == 0xFF && Bytes[i + 1] == 0xC0) {
      Bytes[i + 5] = static_cast<unsigned char>(Height >> 8);
      Bytes[i + 6] = static_cast<unsigned char>(Height & 0xFF);
      Bytes[i + 7] = static_cast<unsigned char>(Width >> 8);
      Bytes[i + 8] = static_cast<unsigned char>(Width & 0xFF);
      std::ofstream(Name, std::ios::binary)
          .write(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
      return Name;
    }
  throw std::runtime_error("no baseline frame header in the JPEG of rose:");
}

// The rose: picture as a whole JPEG of Width x Height (scaled): a large picture that the
// library decodes without a remark.
inline std::string WholeJpeg(const std::string& Name, int Width, int Height) {
  Magick::Image Rose("rose:");
  Magick::Geometry Size(Width, Height);
  Size.aspect(true);
  Rose.scale(Size);
  Rose.write(Name);
  return Name;
}

// The rose: picture as a JPEG cut short after half its bytes, as a broken download leaves it:
// the library decodes it with only a warning and fills the missing rows with grey.
inline std::string JpegCutShort(const std::string& Name) {
  Magick::Image Rose("rose:");
  Magick::Blob Blob;
  Rose.magick("JPEG");
  Rose.write(&Blob);
  std::ofstream(Name, std::ios::binary)
      .write(static_cast<const char*>(Blob.data()),
             static_cast<std::streamsize>(Blob.length() / 2));
  return Name;
}

// The rose: picture as a TIFF whose last directory entry has a tag no one has defined, as
// cameras and editors write private fields: the library reads it with a warning.
inline std::string TiffWithUnknownField(const std::string& Name) {
  Magick::Image Rose("rose:");
  Magick::Blob Blob;
  Rose.magick("TIFF");
  Rose.endian(Magick::LSBEndian);
  Rose.write(&Blob);
  const auto* Data = static_cast<const unsigned char*>(Blob.data());
  std::vector<unsigned char> Bytes(Data, Data + Blob.length());
  // Little-endian: the first directory's offset at byte 4, its entry count there, 12 bytes an
  // entry, the tag first; the entries are sorted by tag, so the last may take the largest one.
  const auto At = [&Bytes](std::size_t i, int n) {
    std::size_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | Bytes.at(i + k);
    return v;
  };
  const std::size_t Directory = At(4, 4);
  const std::size_t Last = Directory + 2 + 12 * (At(Directory, 2) - 1);
  Bytes.at(Last) = 0xE8;
  Bytes.at(Last + 1) = 0xFD;  // tag 65000
  std::ofstream(Name, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()),
             static_cast<std::streamsize>(Bytes.size()));
  return Name;
}

// A 4 x 2 white float picture written by the library, uncompressed, as Name (TIFF, MIFF or FITS
// by its extension), whose first samples in file order are then set to Values: the values a
// renderer or a scientific camera writes, which the library cannot write itself as it holds
// 16-bit quanta. The rows of a FITS file run from the bottom up.
inline std::string FloatFileWith(const std::string& Name, const std::vector<float>& Values) {
  Magick::Image White(Magick::Geometry(4, 2), Magick::Color("white"));
  White.depth(32);
  White.defineValue("quantum", "format", "floating-point");
  White.compressType(Magick::NoCompression);
  try {
    White.write(Name);
  } catch (const Magick::ErrorCoder&) {
    // Writing an uncompressed float TIFF, the library sets a predictor tag that libtiff refuses
    // for it ("Unknown tag 317"); the file is whole without it.
  }
  std::ifstream In(Name, std::ios::binary);
  std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // 1.0f in either byte order: the first sample, and then one every four bytes.
  for (const std::string& One :
       {std::string("\x00\x00\x80\x3f", 4), std::string("\x3f\x80\x00\x00", 4)}) {
    const std::size_t First = Bytes.find(One);
    if (First == std::string::npos) continue;
    const bool Little = One[0] == '\0';
    for (std::size_t i = 0; i < Values.size(); ++i) {
      std::uint32_t Bits;
      std::memcpy(&Bits, &Values[i], 4);
      for (int k = 0; k < 4; ++k)
        Bytes.at(First + 4 * i + (Little ? k : 3 - k)) =
            static_cast<char>((Bits >> (8 * k)) & 0xff);
    }
    std::ofstream(Name, std::ios::binary) << Bytes;
    return Name;
  }
  throw std::runtime_error("no float sample of 1 in the library's " + Name);
}

// The rose: picture as Frames frames of an animated GIF, or pages of a TIFF, by Name's extension.
inline std::string RoseFrames(const std::string& Name, int Frames) {
  std::vector<Magick::Image> List(static_cast<std::size_t>(Frames), Magick::Image("rose:"));
  for (int i = 0; i < Frames; ++i) List[i].rotate(90.0 * i);
  Magick::writeImages(List.begin(), List.end(), Name);
  return Name;
}

// The rose: picture as a PNG with an alpha channel, opaque everywhere or half transparent.
inline std::string RoseWithAlpha(const std::string& Name, bool HalfTransparent) {
  using MagickCore::Quantum;  // QuantumRange names it unqualified
  Magick::Image Rose("rose:");
  Rose.alphaChannel(MagickCore::SetAlphaChannel);
  if (HalfTransparent)
    Rose.quantumOperator(MagickCore::OpacityChannel, MagickCore::SetEvaluateOperator,
                         QuantumRange / 2.0);
  Rose.write(Name);
  return Name;
}

}  // namespace hostile

#endif  // TEST_SUPPORT_HOSTILE_PICTURES_H
