// EXIF fields in OpenEXR's standard attributes.
#include "ExrFields.h"

#include "Exiv2Setup.h"
#include "FpTraps.h"

namespace {

// The pointer refers into exif and holds only while that container lives unchanged; null means the
// field is absent.
const Exiv2::Exifdatum* Find(const Exiv2::ExifData& exif, const char* key) {
  const auto i = exif.findKey(Exiv2::ExifKey(key));
  return i == exif.end() ? nullptr : &*i;
}

// Degrees, minutes and seconds as three rationals; false when the field is not that.
bool Degrees(const Exiv2::Exifdatum* d, float& value) {
  if (!d || d->count() != 3) return false;
  // For example 48, 30 and 36 give 48 + 0.5 + 0.01 = 48.51 degrees. The result has no sign; the
  // hemisphere is a separate field.
  value = d->toFloat(0) + d->toFloat(1) / 60.0f + d->toFloat(2) / 3600.0f;
  return true;
}

std::string Text(const Exiv2::ExifData& exif, const char* key) {
  const Exiv2::Exifdatum* d = Find(exif, key);
  return d ? d->toString() : std::string();
}

// Only the first value counts when a field has several. A rational is divided out, so 1/250 s
// gives 0.004.
float Number(const Exiv2::ExifData& exif, const char* key) {
  const Exiv2::Exifdatum* d = Find(exif, key);
  return d && d->count() > 0 ? d->toFloat(0) : 0.0f;
}

}  // namespace

ExrFields FieldsForExr(const PhotoMetadata& metadata) {
  const ScopedFpTraps off(0);
  SetUpExiv2Once();
  ExrFields f;
  f.strings = metadata.TextFields();
  const Exiv2::ExifData& exif = metadata.Data().exif;
  f.owner = Text(exif, "Exif.Image.Copyright");
  f.capDate = Text(exif, "Exif.Photo.DateTimeOriginal");
  f.comments = Text(exif, "Exif.Image.ImageDescription");
  // Both coordinates are read into locals first, so a photo with only one of them leaves
  // hasPosition false and both fields at 0.
  float lat = 0, lon = 0;
  if (Degrees(Find(exif, "Exif.GPSInfo.GPSLatitude"), lat) &&
      Degrees(Find(exif, "Exif.GPSInfo.GPSLongitude"), lon)) {
    f.hasPosition = true;
    // Only "S" and "W" turn the sign; a missing reference counts as north or east.
    f.latitude = Text(exif, "Exif.GPSInfo.GPSLatitudeRef") == "S" ? -lat : lat;
    f.longitude = Text(exif, "Exif.GPSInfo.GPSLongitudeRef") == "W" ? -lon : lon;
  }
  // Altitude is handled apart from the position, as a photo can hold one without the other.
  if (const Exiv2::Exifdatum* a = Find(exif, "Exif.GPSInfo.GPSAltitude")) {
    f.hasAltitude = a->count() > 0;
    // Reference 1: below sea level.
    f.altitude = Text(exif, "Exif.GPSInfo.GPSAltitudeRef") == "1" ? -a->toFloat(0) : a->toFloat(0);
  }
  f.expTime = Number(exif, "Exif.Photo.ExposureTime");
  f.aperture = Number(exif, "Exif.Photo.FNumber");
  f.isoSpeed = Number(exif, "Exif.Photo.ISOSpeedRatings");
  return f;
}
