// Photos as cameras and editors write them, made with the ImageMagick and Exiv2 command lines:
// tagged with a colour profile, stored turned with an EXIF orientation, carrying camera,
// copyright and GPS fields. Every maker returns false when a command failed.
#ifndef TEST_SUPPORT_PHOTO_FILES_H
#define TEST_SUPPORT_PHOTO_FILES_H

#include <cstdlib>
#include <string>

// Profiles of Debian's colord-data and icc-profiles-free (scripts/install-deps).
inline const std::string kAdobeRGBProfile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
inline const std::string kSRGBProfile = "/usr/share/color/icc/colord/sRGB.icc";
inline const std::string kOtherSRGBProfile = "/usr/share/color/icc/sRGB.icc";
inline const std::string kGreyProfile = "/usr/share/color/icc/Gray.icc";

inline bool RunCommand(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The image library's rose at twice its size (140 x 92), with further convert options (a
// profile, a depth) before it is written to Path.
inline bool MakeRosePhoto(const std::string& path, const std::string& options = "") {
  return RunCommand("convert rose: -resize 200% " + options + " " + Quote(path));
}

// The rose as an Adobe RGB photo: its sRGB values converted to Adobe RGB (1998) and the profile
// embedded, as a camera set to Adobe RGB writes it.
inline bool MakeAdobeRGBPhoto(const std::string& path, const std::string& options = "") {
  return MakeRosePhoto(path, "-profile " + Quote(kSRGBProfile) + " -profile " +
                                 Quote(kAdobeRGBProfile) + " " + options);
}

// Picture Path converted to sRGB with the image library's command line, as a 16-bit PNG.
inline bool ConvertToSRGBWithConvert(const std::string& path, const std::string& out) {
  return RunCommand("convert " + Quote(path) + " -profile " + Quote(kSRGBProfile) + " -depth 16 " +
                    Quote(out));
}

// A 40 x 30 (width x height) grey picture whose upright form has a red block in its top-left
// corner and a blue one in its top-right corner, stored as a camera stores it under the EXIF
// Orientation value (1 to 8) and tagged with it: turned and mirrored so that a viewer that
// applies the value shows it upright.
inline bool MakeTurnedPhoto(const std::string& path, int orientation) {
  // What the camera stored: the inverse of the turn the value asks a viewer for.
  static const char* const kStored[9] = {"",          "",           "-flop",       "-rotate 180",
                                         "-flip",     "-transpose", "-rotate 270", "-transverse",
                                         "-rotate 90"};
  return RunCommand(
             "convert -size 40x30 xc:gray50 -type TrueColor -fill red -draw 'rectangle 0,0 7,7' "
             "-fill "
             "blue -draw 'rectangle 32,0 39,7' " +
             std::string(kStored[orientation]) + " -quality 95 " + Quote(path)) &&
         RunCommand("exiv2 -M'set Exif.Image.Orientation Short " + std::to_string(orientation) +
                    "' " + Quote(path));
}

// The fields a photographer's file carries, set with Exiv2 in the photo Path: camera, date,
// exposure, copyright and GPS in EXIF, rights and creator in XMP, the byline in IPTC.
inline bool AddPhotoFields(const std::string& path) {
  return RunCommand(
      "exiv2 -M'set Exif.Image.Make Fujifilm' -M'set Exif.Image.Model X-T5'"
      " -M'set Exif.Photo.DateTimeOriginal 2024:06:01 12:34:56'"
      " -M'set Exif.Photo.ExposureTime Rational 1/250' -M'set Exif.Photo.FNumber Rational 28/10'"
      " -M'set Exif.Image.Copyright Jane Doe' -M'set Exif.GPSInfo.GPSLatitudeRef N'"
      " -M'set Exif.GPSInfo.GPSLatitude 48/1 51/1 2400/100' -M'set Exif.GPSInfo.GPSLongitudeRef E'"
      " -M'set Exif.GPSInfo.GPSLongitude 2/1 21/1 0/1'"
      " -M'set Xmp.dc.rights Jane Doe, all rights reserved' -M'set Xmp.dc.creator Jane Doe'"
      " -M'set Iptc.Application2.Byline Jane Doe' " +
      Quote(path));
}

#endif  // TEST_SUPPORT_PHOTO_FILES_H
