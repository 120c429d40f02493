// EXIF fields in OpenEXR's standard attributes.
#include "ExrFields.h"

#include "Exiv2Setup.h"
#include "FpTraps.h"

namespace {

const Exiv2::Exifdatum* Find(const Exiv2::ExifData& Exif, const char* Key) {
  const auto i = Exif.findKey(Exiv2::ExifKey(Key));
  return i == Exif.end() ? nullptr : &*i;
}

// Degrees, minutes and seconds as three rationals; false when the field is not that.
bool Degrees(const Exiv2::Exifdatum* D, float& Value) {
  if (!D || D->count() != 3) return false;
  Value = D->toFloat(0) + D->toFloat(1) / 60.0f + D->toFloat(2) / 3600.0f;
  return true;
}

std::string Text(const Exiv2::ExifData& Exif, const char* Key) {
  const Exiv2::Exifdatum* D = Find(Exif, Key);
  return D ? D->toString() : std::string();
}

float Number(const Exiv2::ExifData& Exif, const char* Key) {
  const Exiv2::Exifdatum* D = Find(Exif, Key);
  return D && D->count() > 0 ? D->toFloat(0) : 0.0f;
}

}  // namespace

ExrFields FieldsForExr(const PhotoMetadata& Metadata) {
  const ScopedFpTraps Off(0);
  SetUpExiv2Once();
  ExrFields F;
  F.Strings = Metadata.TextFields();
  const Exiv2::ExifData& Exif = Metadata.Data().Exif;
  F.Owner = Text(Exif, "Exif.Image.Copyright");
  F.CapDate = Text(Exif, "Exif.Photo.DateTimeOriginal");
  F.Comments = Text(Exif, "Exif.Image.ImageDescription");
  float Lat = 0, Lon = 0;
  if (Degrees(Find(Exif, "Exif.GPSInfo.GPSLatitude"), Lat) &&
      Degrees(Find(Exif, "Exif.GPSInfo.GPSLongitude"), Lon)) {
    F.HasPosition = true;
    F.Latitude = Text(Exif, "Exif.GPSInfo.GPSLatitudeRef") == "S" ? -Lat : Lat;
    F.Longitude = Text(Exif, "Exif.GPSInfo.GPSLongitudeRef") == "W" ? -Lon : Lon;
  }
  if (const Exiv2::Exifdatum* A = Find(Exif, "Exif.GPSInfo.GPSAltitude")) {
    F.HasAltitude = A->count() > 0;
    // Reference 1: below sea level.
    F.Altitude = Text(Exif, "Exif.GPSInfo.GPSAltitudeRef") == "1" ? -A->toFloat(0) : A->toFloat(0);
  }
  F.ExpTime = Number(Exif, "Exif.Photo.ExposureTime");
  F.Aperture = Number(Exif, "Exif.Photo.FNumber");
  F.IsoSpeed = Number(Exif, "Exif.Photo.ISOSpeedRatings");
  return F;
}
