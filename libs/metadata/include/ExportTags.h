// The metadata an exported picture carries: the photo's fields, as they still hold for the
// picture made from it, and the picture's own. Its pixels are upright (orientation 1), it has
// its own size, a program of ours made it, and its colour is sRGB or linear sRGB; the photo's
// thumbnail (the unedited picture), its picture structure and its colour profile do not carry
// over.
//
// Every function runs Exiv2 with the floating-point traps off and restores them. Errors are
// std::runtime_error with Exiv2's reason.
#ifndef EXPORT_TAGS_H
#define EXPORT_TAGS_H

#include <cstddef>
#include <string>

#include "PhotoMetadata.h"

struct ExportedPicture {
  int width = 0;
  int height = 0;
  bool linear = false;   // linear sRGB values, else sRGB-encoded ones
  std::string software;  // "Kalvo 1.1.0"
};

// The photo's fields as the exported picture carries them (see above). Works on a photo
// without fields as well: the picture's own fields are set all the same.
PhotoMetadata MetadataForExport(const PhotoMetadata& photo, const ExportedPicture& picture);

// The bytes of an encoded PNG, TIFF or JPEG file with the fields written in, its pixels and its
// colour profile kept. A maker note Exiv2 cannot write back is left out rather than failing the
// picture.
std::string WithMetadata(const void* data, std::size_t size, const PhotoMetadata& fields);

#endif  // EXPORT_TAGS_H
