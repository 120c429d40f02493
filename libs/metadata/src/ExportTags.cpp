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
bool IsPictureStructure(const std::string& key) {
  // The set is built on the first call and shared afterwards; matching is on the whole key, so a
  // tag with the same name in another group is not caught. ExifTag, GPSTag, SubIFDs and the strip
  // and tile offsets are positions within the photo's own file and would point at nothing
  // meaningful in another. Orientation and the PixelXDimension pair are not listed because
  // MetadataForExport overwrites them.
  static const std::set<std::string> keys = {"Exif.Image.NewSubfileType",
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
  return keys.count(key) != 0;
}

// Groups that are other pictures in the photo's file: thumbnails, previews, raw data.
bool IsOtherPicture(const std::string& group) {
  // rfind with position 0 tests only the start of the name, so "SubImage" covers "SubImage1",
  // "SubImage2" and so on, while the main group "Image" matches no prefix and is kept.
  for (const char* prefix : {"Thumbnail", "Image2", "Image3", "SubImage", "SubThumb"})
    if (group.rfind(prefix, 0) == 0) return true;
  return false;
}

// Exiv2 presents a maker note twice: as the raw block and as the fields it decoded into the
// maker's own groups. Both must go for a picture without the note, since the decoded fields alone
// would still ask Exiv2 to write one.
bool IsMakerNote(const Exiv2::Exifdatum& m) {
  return m.key() == "Exif.Photo.MakerNote" || Exiv2::ExifTags::isMakerGroup(m.groupName());
}

// The parameter's type picks Exiv2's assignment and with it the stored EXIF type; a plain int
// would be stored as a signed long. The field is created when absent and overwritten when present.
void SetLong(Exiv2::ExifData& exif, const char* key, std::uint32_t v) {
  exif[key] = v;  // an unsigned 32-bit value is stored as a LONG
}

void SetShort(Exiv2::ExifData& exif, const char* key, std::uint16_t v) {
  exif[key] = v;  // an unsigned 16-bit value is stored as a SHORT
}

// An absent key is left alone, because erasing the end iterator is undefined.
void EraseXmp(Exiv2::XmpData& xmp, const char* key) {
  const auto i = xmp.findKey(Exiv2::XmpKey(key));
  if (i != xmp.end()) xmp.erase(i);
}

// Reads the whole in-memory file back after writeMetadata. Opening rewinds the stream to its
// start, and the result is copied into the string because buf frees its memory on return.
std::string bytes(Exiv2::Image& image) {
  Exiv2::BasicIo& io = image.io();
  io.open();
  const Exiv2::DataBuf buf = io.read(static_cast<long>(io.size()));
  io.close();
  return std::string(reinterpret_cast<const char*>(buf.pData_),
                     static_cast<std::size_t>(buf.size_));
}

// Merges the fields into a new image opened over the encoded bytes. Each call starts again from
// data, so an attempt that failed with the maker note leaves nothing behind for the attempt
// without it.
std::string Embed(const void* data, std::size_t size, const PhotoMetadata& fields,
                  bool withMakerNote) {
  Exiv2::Image::AutoPtr image =
      Exiv2::ImageFactory::open(static_cast<const Exiv2::byte*>(data), static_cast<long>(size));
  // Must come before the containers are copied below: writing replaces the metadata as a whole, so
  // what the encoder wrote survives only if it was read first.
  image->readMetadata();
  // The encoder's own fields (a TIFF's structure, its profile) stay; the photo's are added.
  Exiv2::ExifData exif = image->exifData();
  for (const auto& m : fields.Data().exif) {
    if (!withMakerNote && IsMakerNote(m)) continue;
    // add appends without looking for an equal key, so the encoder's field is erased first;
    // otherwise the picture would carry two values for one tag, and a lookup would find the older
    // one.
    const auto old = exif.findKey(Exiv2::ExifKey(m.key()));
    if (old != exif.end()) exif.erase(old);
    exif.add(m);
  }
  Exiv2::XmpData xmp = image->xmpData();
  for (const auto& m : fields.Data().xmp) {
    const auto old = xmp.findKey(Exiv2::XmpKey(m.key()));
    if (old != xmp.end()) xmp.erase(old);
    xmp.add(m);
  }
  image->setExifData(exif);
  // IPTC is replaced rather than merged: whatever the encoder's file held there gives way to the
  // photo's, even when that is empty.
  image->setIptcData(fields.Data().iptc);
  image->setXmpData(xmp);
  image->writeMetadata();
  return bytes(*image);
}

}  // namespace

// Works in two steps for EXIF: filter the photo's fields into an empty container, then overwrite
// those that describe the new picture. The order matters, as the photo's old orientation and size
// pass the filter and have to be replaced. The photo itself is not changed.
PhotoMetadata MetadataForExport(const PhotoMetadata& photo, const ExportedPicture& picture) {
  const ScopedFpTraps off(0);
  SetUpExiv2Once();
  PhotoMetadata out;
  try {
    Exiv2::ExifData& exif = out.Data().exif;
    for (const auto& m : photo.Data().exif)
      if (!IsOtherPicture(m.groupName()) && !IsPictureStructure(m.key())) exif.add(m);
    // Unsigned so that SetLong stores a LONG; the same two numbers go into XMP as text further
    // down, which keeps both records in agreement.
    const auto w = static_cast<std::uint32_t>(picture.width);
    const auto h = static_cast<std::uint32_t>(picture.height);
    SetShort(exif, "Exif.Image.Orientation", 1);
    SetLong(exif, "Exif.Photo.PixelXDimension", w);
    SetLong(exif, "Exif.Photo.PixelYDimension", h);
    exif["Exif.Image.Software"] = picture.software;
    // 1 is sRGB; 0xFFFF "uncalibrated" is what EXIF has for any other space.
    SetShort(exif, "Exif.Photo.ColorSpace", picture.linear ? 0xFFFF : 1);
    // The index names the colour space a second time: "R98" stands for sRGB, while an Adobe RGB
    // photo has "R03". It therefore has to follow ColorSpace, or go when the values are linear. A
    // photo without the field does not gain one.
    const auto iop = exif.findKey(Exiv2::ExifKey("Exif.Iop.InteroperabilityIndex"));
    if (iop != exif.end()) {
      if (picture.linear)
        exif.erase(iop);
      else
        exif["Exif.Iop.InteroperabilityIndex"] = std::string("R98");
    }

    out.Data().iptc = photo.Data().iptc;

    Exiv2::XmpData& xmp = out.Data().xmp;
    // XMP is copied whole and then corrected, unlike EXIF, which is filtered on the way in. The
    // corrections mirror the EXIF values above, so a reader that prefers either record sees the
    // same picture.
    xmp = photo.Data().xmp;
    // A photo without XMP gets none; its EXIF fields already say everything set here.
    if (!xmp.empty()) {
      xmp["Xmp.tiff.Orientation"] = std::string("1");
      xmp["Xmp.tiff.ImageWidth"] = std::to_string(w);
      xmp["Xmp.tiff.ImageLength"] = std::to_string(h);
      xmp["Xmp.exif.PixelXDimension"] = std::to_string(w);
      xmp["Xmp.exif.PixelYDimension"] = std::to_string(h);
      xmp["Xmp.xmp.CreatorTool"] = picture.software;
      xmp["Xmp.exif.ColorSpace"] = std::string(picture.linear ? "65535" : "1");
      EraseXmp(xmp, "Xmp.photoshop.ICCProfile");
      EraseXmp(xmp, "Xmp.tiff.BitsPerSample");
      EraseXmp(xmp, "Xmp.tiff.Compression");
      EraseXmp(xmp, "Xmp.tiff.PhotometricInterpretation");
      EraseXmp(xmp, "Xmp.tiff.SamplesPerPixel");
    }
  } catch (const Exiv2::AnyError& e) {
    throw std::runtime_error(std::string("cannot set the picture's metadata: ") + e.what());
  }
  return out;
}

// Tries with the maker note first and without it on any Exiv2 error, whatever the cause. If the
// cause lies elsewhere, such as bytes that are no picture, the second attempt fails as well, and
// its reason is the one the caller sees.
std::string WithMetadata(const void* data, std::size_t size, const PhotoMetadata& fields) {
  const ScopedFpTraps off(0);
  SetUpExiv2Once();
  try {
    return Embed(data, size, fields, true);
  } catch (const Exiv2::AnyError&) {
    // A maker note is the camera maker's own record; Exiv2 rewrites only those it knows.
  }
  try {
    return Embed(data, size, fields, false);
  } catch (const Exiv2::AnyError& e) {
    throw std::runtime_error(std::string("cannot write the metadata: ") + e.what());
  }
}
