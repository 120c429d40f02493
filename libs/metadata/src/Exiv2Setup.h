// Exiv2's process-wide setup, done once before its first use: the XMP toolkit initialised (it
// is not safe to do from two threads at once), HEIF files read, and Exiv2's own messages on
// standard error silenced (every failure reaches the caller as an exception instead).
#ifndef EXIV2_SETUP_H
#define EXIV2_SETUP_H

#include <exiv2/exiv2.hpp>

#include "PhotoMetadata.h"

void SetUpExiv2Once();

struct PhotoMetadata::Fields {
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;
};

#endif  // EXIV2_SETUP_H
