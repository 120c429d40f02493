// Reading and keeping a photo's metadata with Exiv2.
#include "PhotoMetadata.h"

#include <filesystem>
#include <stdexcept>

#include "Exiv2Setup.h"
#include "FpTraps.h"

namespace {

// Longer undefined or byte fields are binary blocks, not text a reader can use.
constexpr long kLongestTextBlock = 256;

// The limit is in bytes and inclusive: an undefined block of 256 is kept, one of 257 is not. Types
// such as ASCII or rationals pass at any length.
bool IsText(const Exiv2::Metadatum& m) {
  switch (m.typeId()) {
    case Exiv2::undefined:
    case Exiv2::unsignedByte:
    case Exiv2::signedByte:
      return m.size() <= kLongestTextBlock;
    default:
      return true;
  }
}

std::string Reason(const std::exception& e) { return e.what(); }

}  // namespace

// fields_ is allocated here and in the copy constructor and is never null afterwards, which is why
// the other methods dereference it unchecked. Declaring the copy operations suppresses the
// implicit moves, so even a moved-from object keeps its Fields.
PhotoMetadata::PhotoMetadata() : fields_(std::make_unique<Fields>()) {}
// Defined here because unique_ptr needs the complete Fields to delete it, and the public header
// only declares that type.
PhotoMetadata::~PhotoMetadata() = default;
PhotoMetadata::PhotoMetadata(const PhotoMetadata& other)
    : fields_(std::make_unique<Fields>(*other.fields_)) {}
// Copies into the existing Fields instead of replacing it, so references obtained from Data() stay
// valid and show the new contents.
PhotoMetadata& PhotoMetadata::operator=(const PhotoMetadata& other) {
  *fields_ = *other.fields_;
  return *this;
}

PhotoMetadata::Fields& PhotoMetadata::Data() { return *fields_; }
const PhotoMetadata::Fields& PhotoMetadata::Data() const { return *fields_; }

bool PhotoMetadata::Empty() const {
  return fields_->exif.empty() && fields_->iptc.empty() && fields_->xmp.empty();
}

// The prefix picks the container, since each Exiv2 key class accepts only its own family and
// throws on others. When a key occurs more than once, as IPTC keywords do, the first value is
// returned; TextFields lists them all. A key with none of the three prefixes gives "".
std::string PhotoMetadata::Value(const std::string& key) const {
  const ScopedFpTraps off(0);
  SetUpExiv2Once();
  try {
    if (key.rfind("Exif.", 0) == 0) {
      const auto i = fields_->exif.findKey(Exiv2::ExifKey(key));
      return i == fields_->exif.end() ? "" : i->toString();
    }
    if (key.rfind("Iptc.", 0) == 0) {
      const auto i = fields_->iptc.findKey(Exiv2::IptcKey(key));
      return i == fields_->iptc.end() ? "" : i->toString();
    }
    if (key.rfind("Xmp.", 0) == 0) {
      const auto i = fields_->xmp.findKey(Exiv2::XmpKey(key));
      return i == fields_->xmp.end() ? "" : i->toString();
    }
  } catch (const Exiv2::AnyError&) {
    // A key Exiv2 does not know names no field.
  }
  return "";
}

std::vector<std::pair<std::string, std::string>> PhotoMetadata::TextFields() const {
  const ScopedFpTraps off(0);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& m : fields_->exif) {
    const std::string group = m.groupName();
    // Maker notes are the camera maker's binary records; thumbnails are pictures.
    if (group.rfind("Thumbnail", 0) == 0 || m.key() == "Exif.Photo.MakerNote" ||
        Exiv2::ExifTags::isMakerGroup(group) || !IsText(m))
      continue;
    out.emplace_back(m.key(), m.toString());
  }
  // IPTC and XMP pass unfiltered; a repeated IPTC field yields one pair per occurrence, so keys in
  // the result need not be unique.
  for (const auto& m : fields_->iptc) out.emplace_back(m.key(), m.toString());
  for (const auto& m : fields_->xmp) out.emplace_back(m.key(), m.toString());
  return out;
}

PhotoMetadata ReadPhotoMetadata(const std::string& name) {
  PhotoMetadata metadata;
  std::error_code ec;
  // The error_code overload makes a missing or inaccessible path count as no file instead of
  // throwing.
  if (!std::filesystem::is_regular_file(name, ec)) return metadata;
  const ScopedFpTraps off(0);
  SetUpExiv2Once();
  Exiv2::Image::AutoPtr image;
  try {
    // The name is a file's: never a web address for Exiv2 to fetch.
    image = Exiv2::ImageFactory::open(name, false);
  } catch (const Exiv2::AnyError&) {
    return metadata;  // a format Exiv2 does not know
  }
  // Kept apart from the opening above because the outcome differs: failing to open means no
  // metadata, while failing here is an error the caller must hear about.
  try {
    image->readMetadata();
  } catch (const Exiv2::AnyError& e) {
    throw std::runtime_error("cannot read the metadata of \"" + name + "\": " + Reason(e));
  }
  // Copied out because the containers belong to image, which is destroyed on return.
  metadata.Data().exif = image->exifData();
  metadata.Data().iptc = image->iptcData();
  metadata.Data().xmp = image->xmpData();
  return metadata;
}

std::string MetadataFileBytes(const PhotoMetadata& metadata) {
  const ScopedFpTraps off(0);
  SetUpExiv2Once();
  try {
    // With no path given, Exiv2 builds the file in memory, so nothing is written to disk. The
    // three containers go in unfiltered, maker notes included, and ReadMetadataFile takes them
    // back out.
    Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::create(Exiv2::ImageType::exv);
    file->setExifData(metadata.Data().exif);
    file->setIptcData(metadata.Data().iptc);
    file->setXmpData(metadata.Data().xmp);
    file->writeMetadata();
    Exiv2::BasicIo& io = file->io();
    io.open();
    const Exiv2::DataBuf bytes = io.read(static_cast<long>(io.size()));
    io.close();
    return std::string(reinterpret_cast<const char*>(bytes.pData_),
                       static_cast<std::size_t>(bytes.size_));
  } catch (const Exiv2::AnyError& e) {
    throw std::runtime_error("cannot write the metadata: " + Reason(e));
  }
}

// Opening and reading share one try block, unlike in ReadPhotoMetadata: a missing or unknown file
// is an error here, not empty metadata.
PhotoMetadata ReadMetadataFile(const std::string& name) {
  const ScopedFpTraps off(0);
  SetUpExiv2Once();
  PhotoMetadata metadata;
  try {
    Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(name, false);
    file->readMetadata();
    metadata.Data().exif = file->exifData();
    metadata.Data().iptc = file->iptcData();
    metadata.Data().xmp = file->xmpData();
  } catch (const Exiv2::AnyError& e) {
    throw std::runtime_error("cannot read the metadata file \"" + name + "\": " + Reason(e));
  }
  return metadata;
}
