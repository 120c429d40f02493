// Reading and keeping a photo's metadata with Exiv2.
#include "PhotoMetadata.h"

#include <filesystem>
#include <stdexcept>

#include "Exiv2Setup.h"
#include "FpTraps.h"

namespace {

// Longer undefined or byte fields are binary blocks, not text a reader can use.
constexpr long LongestTextBlock = 256;

bool IsText(const Exiv2::Metadatum& M) {
  switch (M.typeId()) {
    case Exiv2::undefined:
    case Exiv2::unsignedByte:
    case Exiv2::signedByte:
      return M.size() <= LongestTextBlock;
    default:
      return true;
  }
}

std::string Reason(const std::exception& E) { return E.what(); }

}  // namespace

PhotoMetadata::PhotoMetadata() : _fields(std::make_unique<Fields>()) {}
PhotoMetadata::~PhotoMetadata() = default;
PhotoMetadata::PhotoMetadata(const PhotoMetadata& Other)
    : _fields(std::make_unique<Fields>(*Other._fields)) {}
PhotoMetadata& PhotoMetadata::operator=(const PhotoMetadata& Other) {
  *_fields = *Other._fields;
  return *this;
}

PhotoMetadata::Fields& PhotoMetadata::Data() { return *_fields; }
const PhotoMetadata::Fields& PhotoMetadata::Data() const { return *_fields; }

bool PhotoMetadata::Empty() const {
  return _fields->Exif.empty() && _fields->Iptc.empty() && _fields->Xmp.empty();
}

std::string PhotoMetadata::Value(const std::string& Key) const {
  const ScopedFpTraps Off(0);
  SetUpExiv2Once();
  try {
    if (Key.rfind("Exif.", 0) == 0) {
      const auto i = _fields->Exif.findKey(Exiv2::ExifKey(Key));
      return i == _fields->Exif.end() ? "" : i->toString();
    }
    if (Key.rfind("Iptc.", 0) == 0) {
      const auto i = _fields->Iptc.findKey(Exiv2::IptcKey(Key));
      return i == _fields->Iptc.end() ? "" : i->toString();
    }
    if (Key.rfind("Xmp.", 0) == 0) {
      const auto i = _fields->Xmp.findKey(Exiv2::XmpKey(Key));
      return i == _fields->Xmp.end() ? "" : i->toString();
    }
  } catch (const Exiv2::AnyError&) {
    // A key Exiv2 does not know names no field.
  }
  return "";
}

std::vector<std::pair<std::string, std::string>> PhotoMetadata::TextFields() const {
  const ScopedFpTraps Off(0);
  std::vector<std::pair<std::string, std::string>> Out;
  for (const auto& M : _fields->Exif) {
    const std::string Group = M.groupName();
    // Maker notes are the camera maker's binary records; thumbnails are pictures.
    if (Group.rfind("Thumbnail", 0) == 0 || M.key() == "Exif.Photo.MakerNote" ||
        Exiv2::ExifTags::isMakerGroup(Group) || !IsText(M))
      continue;
    Out.emplace_back(M.key(), M.toString());
  }
  for (const auto& M : _fields->Iptc) Out.emplace_back(M.key(), M.toString());
  for (const auto& M : _fields->Xmp) Out.emplace_back(M.key(), M.toString());
  return Out;
}

PhotoMetadata ReadPhotoMetadata(const std::string& Name) {
  PhotoMetadata Metadata;
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(Name, Ec)) return Metadata;
  const ScopedFpTraps Off(0);
  SetUpExiv2Once();
  Exiv2::Image::AutoPtr Image;
  try {
    // The name is a file's: never a web address for Exiv2 to fetch.
    Image = Exiv2::ImageFactory::open(Name, false);
  } catch (const Exiv2::AnyError&) {
    return Metadata;  // a format Exiv2 does not know
  }
  try {
    Image->readMetadata();
  } catch (const Exiv2::AnyError& E) {
    throw std::runtime_error("cannot read the metadata of \"" + Name + "\": " + Reason(E));
  }
  Metadata.Data().Exif = Image->exifData();
  Metadata.Data().Iptc = Image->iptcData();
  Metadata.Data().Xmp = Image->xmpData();
  return Metadata;
}

std::string MetadataFileBytes(const PhotoMetadata& Metadata) {
  const ScopedFpTraps Off(0);
  SetUpExiv2Once();
  try {
    Exiv2::Image::AutoPtr File = Exiv2::ImageFactory::create(Exiv2::ImageType::exv);
    File->setExifData(Metadata.Data().Exif);
    File->setIptcData(Metadata.Data().Iptc);
    File->setXmpData(Metadata.Data().Xmp);
    File->writeMetadata();
    Exiv2::BasicIo& Io = File->io();
    Io.open();
    const Exiv2::DataBuf Bytes = Io.read(static_cast<long>(Io.size()));
    Io.close();
    return std::string(reinterpret_cast<const char*>(Bytes.pData_),
                       static_cast<std::size_t>(Bytes.size_));
  } catch (const Exiv2::AnyError& E) {
    throw std::runtime_error("cannot write the metadata: " + Reason(E));
  }
}

PhotoMetadata ReadMetadataFile(const std::string& Name) {
  const ScopedFpTraps Off(0);
  SetUpExiv2Once();
  PhotoMetadata Metadata;
  try {
    Exiv2::Image::AutoPtr File = Exiv2::ImageFactory::open(Name, false);
    File->readMetadata();
    Metadata.Data().Exif = File->exifData();
    Metadata.Data().Iptc = File->iptcData();
    Metadata.Data().Xmp = File->xmpData();
  } catch (const Exiv2::AnyError& E) {
    throw std::runtime_error("cannot read the metadata file \"" + Name + "\": " + Reason(E));
  }
  return Metadata;
}
