// The fields an export carries, and writing them into its bytes with Exiv2.
#include "ExportTags.h"

#include <cstdint>
#include <set>
#include <stdexcept>

#include "Exiv2Setup.h"
#include "FpTraps.h"

namespace {

// Tags of IFD0 that describe the stored picture (its size, samples, strips, profile, embedded
// packets), not the photo: the encoder writes the exported picture's own.
bool IsPictureStructure(const std::string& Key) {
  static const std::set<std::string> Keys = {"Exif.Image.NewSubfileType",
                                             "Exif.Image.SubfileType",
                                             "Exif.Image.ImageWidth",
                                             "Exif.Image.ImageLength",
                                             "Exif.Image.BitsPerSample",
                                             "Exif.Image.Compression",
                                             "Exif.Image.PhotometricInterpretation",
                                             "Exif.Image.FillOrder",
                                             "Exif.Image.StripOffsets",
                                             "Exif.Image.SamplesPerPixel",
                                             "Exif.Image.RowsPerStrip",
                                             "Exif.Image.StripByteCounts",
                                             "Exif.Image.PlanarConfiguration",
                                             "Exif.Image.Predictor",
                                             "Exif.Image.TileWidth",
                                             "Exif.Image.TileLength",
                                             "Exif.Image.TileOffsets",
                                             "Exif.Image.TileByteCounts",
                                             "Exif.Image.SubIFDs",
                                             "Exif.Image.ExtraSamples",
                                             "Exif.Image.SampleFormat",
                                             "Exif.Image.SMinSampleValue",
                                             "Exif.Image.SMaxSampleValue",
                                             "Exif.Image.TransferFunction",
                                             "Exif.Image.WhitePoint",
                                             "Exif.Image.PrimaryChromaticities",
                                             "Exif.Image.YCbCrCoefficients",
                                             "Exif.Image.YCbCrSubSampling",
                                             "Exif.Image.YCbCrPositioning",
                                             "Exif.Image.ReferenceBlackWhite",
                                             "Exif.Image.JPEGInterchangeFormat",
                                             "Exif.Image.JPEGInterchangeFormatLength",
                                             "Exif.Image.InterColorProfile",
                                             "Exif.Image.XMLPacket",
                                             "Exif.Image.IPTCNAA",
                                             "Exif.Image.ImageResources",
                                             "Exif.Image.ExifTag",
                                             "Exif.Image.GPSTag",
                                             "Exif.Photo.InteroperabilityTag",
                                             "Exif.Photo.ComponentsConfiguration",
                                             "Exif.Photo.CompressedBitsPerPixel"};
  return Keys.count(Key) != 0;
}

// Groups that are other pictures in the photo's file: thumbnails, previews, raw data.
bool IsOtherPicture(const std::string& Group) {
  for (const char* Prefix : {"Thumbnail", "Image2", "Image3", "SubImage", "SubThumb"})
    if (Group.rfind(Prefix, 0) == 0) return true;
  return false;
}

bool IsMakerNote(const Exiv2::Exifdatum& M) {
  return M.key() == "Exif.Photo.MakerNote" || Exiv2::ExifTags::isMakerGroup(M.groupName());
}

void SetLong(Exiv2::ExifData& Exif, const char* Key, std::uint32_t V) {
  Exif[Key] = V;  // an unsigned 32-bit value is stored as a LONG
}

void SetShort(Exiv2::ExifData& Exif, const char* Key, std::uint16_t V) {
  Exif[Key] = V;  // an unsigned 16-bit value is stored as a SHORT
}

void EraseXmp(Exiv2::XmpData& Xmp, const char* Key) {
  const auto i = Xmp.findKey(Exiv2::XmpKey(Key));
  if (i != Xmp.end()) Xmp.erase(i);
}

std::string Bytes(Exiv2::Image& Image) {
  Exiv2::BasicIo& Io = Image.io();
  Io.open();
  const Exiv2::DataBuf Buf = Io.read(static_cast<long>(Io.size()));
  Io.close();
  return std::string(reinterpret_cast<const char*>(Buf.pData_),
                     static_cast<std::size_t>(Buf.size_));
}

std::string Embed(const void* Data, std::size_t Size, const PhotoMetadata& Fields,
                  bool WithMakerNote) {
  Exiv2::Image::AutoPtr Image =
      Exiv2::ImageFactory::open(static_cast<const Exiv2::byte*>(Data), static_cast<long>(Size));
  Image->readMetadata();
  // The encoder's own fields (a TIFF's structure, its profile) stay; the photo's are added.
  Exiv2::ExifData Exif = Image->exifData();
  for (const auto& M : Fields.Data().Exif) {
    if (!WithMakerNote && IsMakerNote(M)) continue;
    const auto Old = Exif.findKey(Exiv2::ExifKey(M.key()));
    if (Old != Exif.end()) Exif.erase(Old);
    Exif.add(M);
  }
  Exiv2::XmpData Xmp = Image->xmpData();
  for (const auto& M : Fields.Data().Xmp) {
    const auto Old = Xmp.findKey(Exiv2::XmpKey(M.key()));
    if (Old != Xmp.end()) Xmp.erase(Old);
    Xmp.add(M);
  }
  Image->setExifData(Exif);
  Image->setIptcData(Fields.Data().Iptc);
  Image->setXmpData(Xmp);
  Image->writeMetadata();
  return Bytes(*Image);
}

}  // namespace

PhotoMetadata MetadataForExport(const PhotoMetadata& Photo, const ExportedPicture& Picture) {
  const ScopedFpTraps Off(0);
  SetUpExiv2Once();
  PhotoMetadata Out;
  try {
    Exiv2::ExifData& Exif = Out.Data().Exif;
    for (const auto& M : Photo.Data().Exif)
      if (!IsOtherPicture(M.groupName()) && !IsPictureStructure(M.key())) Exif.add(M);
    const auto W = static_cast<std::uint32_t>(Picture.Width);
    const auto H = static_cast<std::uint32_t>(Picture.Height);
    SetShort(Exif, "Exif.Image.Orientation", 1);
    SetLong(Exif, "Exif.Photo.PixelXDimension", W);
    SetLong(Exif, "Exif.Photo.PixelYDimension", H);
    Exif["Exif.Image.Software"] = Picture.Software;
    // 1 is sRGB; 0xFFFF "uncalibrated" is what EXIF has for any other space.
    SetShort(Exif, "Exif.Photo.ColorSpace", Picture.Linear ? 0xFFFF : 1);
    const auto Iop = Exif.findKey(Exiv2::ExifKey("Exif.Iop.InteroperabilityIndex"));
    if (Iop != Exif.end()) {
      if (Picture.Linear)
        Exif.erase(Iop);
      else
        Exif["Exif.Iop.InteroperabilityIndex"] = std::string("R98");
    }

    Out.Data().Iptc = Photo.Data().Iptc;

    Exiv2::XmpData& Xmp = Out.Data().Xmp;
    Xmp = Photo.Data().Xmp;
    if (!Xmp.empty()) {
      Xmp["Xmp.tiff.Orientation"] = std::string("1");
      Xmp["Xmp.tiff.ImageWidth"] = std::to_string(W);
      Xmp["Xmp.tiff.ImageLength"] = std::to_string(H);
      Xmp["Xmp.exif.PixelXDimension"] = std::to_string(W);
      Xmp["Xmp.exif.PixelYDimension"] = std::to_string(H);
      Xmp["Xmp.xmp.CreatorTool"] = Picture.Software;
      Xmp["Xmp.exif.ColorSpace"] = std::string(Picture.Linear ? "65535" : "1");
      EraseXmp(Xmp, "Xmp.photoshop.ICCProfile");
      EraseXmp(Xmp, "Xmp.tiff.BitsPerSample");
      EraseXmp(Xmp, "Xmp.tiff.Compression");
      EraseXmp(Xmp, "Xmp.tiff.PhotometricInterpretation");
      EraseXmp(Xmp, "Xmp.tiff.SamplesPerPixel");
    }
  } catch (const Exiv2::AnyError& E) {
    throw std::runtime_error(std::string("cannot set the picture's metadata: ") + E.what());
  }
  return Out;
}

std::string WithMetadata(const void* Data, std::size_t Size, const PhotoMetadata& Fields) {
  const ScopedFpTraps Off(0);
  SetUpExiv2Once();
  try {
    return Embed(Data, Size, Fields, true);
  } catch (const Exiv2::AnyError&) {
    // A maker note is the camera maker's own record; Exiv2 rewrites only those it knows.
  }
  try {
    return Embed(Data, Size, Fields, false);
  } catch (const Exiv2::AnyError& E) {
    throw std::runtime_error(std::string("cannot write the metadata: ") + E.what());
  }
}
