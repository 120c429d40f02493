// A picture's metadata as the attributes of an OpenEXR file: every text field as a string
// attribute under its Exiv2 key ("Exif.Image.Make"), and the fields OpenEXR has standard
// attributes for (owner, capture date, comments, position, exposure) in those, as EXR readers
// show them.
#ifndef EXR_FIELDS_H
#define EXR_FIELDS_H

#include <string>
#include <utility>
#include <vector>

#include "PhotoMetadata.h"

struct ExrFields {
  std::vector<std::pair<std::string, std::string>> strings;
  std::string owner;     // the copyright notice; "" when there is none
  std::string capDate;   // "YYYY:MM:DD HH:MM:SS", as EXIF and OpenEXR both write it; or ""
  std::string comments;  // the picture's description; or ""
  bool hasPosition = false;
  float latitude = 0, longitude = 0;  // degrees, north and east positive
  bool hasAltitude = false;
  float altitude = 0;  // metres above sea level
  float expTime = 0;   // seconds; 0 when unknown
  float aperture = 0;  // f-number; 0 when unknown
  float isoSpeed = 0;  // 0 when unknown
};

ExrFields FieldsForExr(const PhotoMetadata& metadata);

#endif  // EXR_FIELDS_H
