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

}  // namespace hostile

#endif  // TEST_SUPPORT_HOSTILE_PICTURES_H
