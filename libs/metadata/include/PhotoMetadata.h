// A photo's metadata (EXIF, IPTC and XMP: camera, date, exposure, copyright, GPS, ...) as
// Exiv2 reads and writes it, kept apart from the pixels so that a decomposition can carry it
// to the pictures made from it later, without the photo.
//
// Every function runs Exiv2 with the floating-point traps off and restores them. Errors are
// std::runtime_error naming the file and Exiv2's reason.
#ifndef PHOTO_METADATA_H
#define PHOTO_METADATA_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

class PhotoMetadata {
 public:
  PhotoMetadata();
  ~PhotoMetadata();
  PhotoMetadata(const PhotoMetadata& other);
  PhotoMetadata& operator=(const PhotoMetadata& other);

  // True when it holds no field at all.
  bool Empty() const;

  // The field's value as text ("Exif.Image.Make", "Iptc.Application2.Byline",
  // "Xmp.dc.rights"); "" when the field is absent.
  std::string Value(const std::string& key) const;

  // Every field as (key, value as text), EXIF, then IPTC, then XMP, each in stored order. Binary
  // fields (maker notes, thumbnails, undefined blocks longer than a short text) are left out.
  std::vector<std::pair<std::string, std::string>> TextFields() const;

  struct Fields;  // Exiv2's containers, in the library's sources only
  Fields& Data();
  const Fields& Data() const;

 private:
  std::unique_ptr<Fields> fields_;
};

// The metadata of the picture file `name`; empty when it is not a file or is of a format Exiv2
// does not know (the built-in pictures of the image library, PFM). Throws when the file is of a
// known format but its metadata cannot be read.
PhotoMetadata ReadPhotoMetadata(const std::string& name);

// The metadata as the bytes of an Exiv2 metadata file (.exv: every field, as the photo had it).
std::string MetadataFileBytes(const PhotoMetadata& metadata);

// The metadata kept in the Exiv2 metadata file `name`. Throws when it cannot be read.
PhotoMetadata ReadMetadataFile(const std::string& name);

#endif  // PHOTO_METADATA_H
