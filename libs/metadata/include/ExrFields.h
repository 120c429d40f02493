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
  std::vector<std::pair<std::string, std::string>> Strings;
  std::string Owner;     // the copyright notice; "" when there is none
  std::string CapDate;   // "YYYY:MM:DD HH:MM:SS", as EXIF and OpenEXR both write it; or ""
  std::string Comments;  // the picture's description; or ""
  bool HasPosition = false;
  float Latitude = 0, Longitude = 0;  // degrees, north and east positive
  bool HasAltitude = false;
  float Altitude = 0;  // metres above sea level
  float ExpTime = 0;   // seconds; 0 when unknown
  float Aperture = 0;  // f-number; 0 when unknown
  float IsoSpeed = 0;  // 0 when unknown
};

ExrFields FieldsForExr(const PhotoMetadata& Metadata);

#endif  // EXR_FIELDS_H
