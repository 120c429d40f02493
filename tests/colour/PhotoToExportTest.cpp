// From the photo to the exported file, as a photographer works: Sifra decomposes a camera file,
// Kalvo -o exports it later from the decomposition folder alone. The colour, the orientation and
// the metadata of the photo reach the export.
#include <Magick++.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ColourProfiles.h"
#include "PhotoFiles.h"
#include "PhotoMetadata.h"
#include "RunProgram.h"
#include "TempFolder.h"

namespace {

class PhotoToExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }

  // Sifra into the folder "decomposition" with two modes, then Kalvo -o with every gain at 1.
  void Decompose(const std::string& photo) {
    const RunResult r =
        RunIn(dir_.Path(), SIFRA_PROGRAM, {"--exit-zero", "-o", "decomposition", photo, "2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Only the photo's own place is left: the exports come from the folder alone.
    std::filesystem::remove(photo);
  }
  void Export(const std::string& name, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"-p", "decomposition", "-o", name};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = RunIn(dir_.Path(), KALVO_BIN, args);
    ASSERT_EQ(r.Status, 0) << r.Err;
  }
  static std::string EmbeddedProfile(const std::string& file) {
    const Magick::Blob blob = Magick::Image(file).profile("ICC");
    return std::string(static_cast<const char*>(blob.data()), blob.length());
  }

  TempFolder dir_;
};

// The identity export of an Adobe RGB photo is its conversion to sRGB by the image library's
// command line, within one 8-bit level; taken as sRGB, as before, it was up to 55 levels off.
TEST_F(PhotoToExport, AnAdobeRGBPhotoExportsAsItsSRGBConversion) {
  const std::string photo = dir_.File("adobe.jpg"), reference = dir_.File("reference.png");
  ASSERT_TRUE(MakeAdobeRGBPhoto(photo, "-quality 95"));
  ASSERT_TRUE(ConvertToSRGBWithConvert(photo, reference));
  Decompose(photo);
  Export("out.png");
  Magick::Image got(dir_.File("out.png")), want(reference);
  ASSERT_EQ(got.columns(), want.columns());
  ASSERT_EQ(got.rows(), want.rows());
  const std::size_t n = 3 * got.columns() * got.rows();
  std::vector<std::uint8_t> a(n), b(n);
  got.write(0, 0, got.columns(), got.rows(), "RGB", Magick::CharPixel, a.data());
  want.write(0, 0, want.columns(), want.rows(), "RGB", Magick::CharPixel, b.data());
  int worst = 0;
  for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  EXPECT_LE(worst, 1);
  EXPECT_EQ(ProfileDescription(EmbeddedProfile(dir_.File("out.png"))), "sRGB IEC61966-2.1");
}

// A portrait stored turned (orientation 6) with camera, copyright and GPS fields: every export
// is upright, says orientation 1 and its own size, and has the photo's fields; TIFF and JPEG
// carry the sRGB profile, a linear TIFF the linear one, the EXR its attributes.
TEST_F(PhotoToExport, APortraitsFieldsAndOrientationReachEveryExport) {
  const std::string photo = dir_.File("portrait.jpg");
  ASSERT_TRUE(MakeTurnedPhoto(photo, 6));
  ASSERT_TRUE(AddPhotoFields(photo));
  Decompose(photo);
  std::ifstream record(dir_.File("decomposition/decomposition.txt"));
  const std::string text((std::istreambuf_iterator<char>(record)),
                         std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\norientation = 6\n"), std::string::npos) << text;

  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* profile;  // the description of the embedded profile
  } cases[] = {{"out.png", {}, "sRGB IEC61966-2.1"},
               {"out.tif", {"--depth", "16"}, "sRGB IEC61966-2.1"},
               {"linear.tif", {"--linear"}, "sRGB IEC61966-2.1, linear"},
               {"out.jpg", {}, "sRGB IEC61966-2.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Export(c.name, c.options);
    const std::string file = dir_.File(c.name);
    Magick::Image picture(file);
    // pixelColor of a palette picture gives the entry of the last pixel fetched.
    picture.classType(Magick::DirectClass);
    ASSERT_EQ(picture.columns(), 40u);
    ASSERT_EQ(picture.rows(), 30u);
    const Magick::ColorRGB corner = picture.pixelColor(2, 2);
    EXPECT_GT(corner.red(), 0.6);  // the red corner, top left
    EXPECT_LT(corner.blue(), 0.3);
    EXPECT_EQ(ProfileDescription(EmbeddedProfile(file)), c.profile);
    const PhotoMetadata back = ReadPhotoMetadata(file);
    EXPECT_EQ(back.Value("Exif.Image.Orientation"), "1");
    EXPECT_EQ(back.Value("Exif.Photo.PixelXDimension"), "40");
    EXPECT_EQ(back.Value("Exif.Photo.PixelYDimension"), "30");
    EXPECT_EQ(back.Value("Exif.Image.Software").rfind("Kalvo ", 0), 0u);
    EXPECT_EQ(back.Value("Exif.Image.Make"), "Fujifilm");
    EXPECT_EQ(back.Value("Exif.Photo.DateTimeOriginal"), "2024:06:01 12:34:56");
    EXPECT_EQ(back.Value("Exif.Image.Copyright"), "Jane Doe");
    EXPECT_EQ(back.Value("Exif.GPSInfo.GPSLatitude"), "48/1 51/1 2400/100");
    EXPECT_EQ(back.Value("Xmp.dc.creator"), "Jane Doe");
    EXPECT_EQ(back.Value("Xmp.tiff.Orientation"), "1");
    EXPECT_EQ(back.Value("Iptc.Application2.Byline"), "Jane Doe");
  }

  Export("out.exr");
  const Imf::RgbaInputFile exr(dir_.File("out.exr").c_str());
  const Imf::Header& h = exr.header();
  EXPECT_EQ(h.dataWindow().max.x, 39);
  EXPECT_EQ(h.dataWindow().max.y, 29);
  ASSERT_TRUE(Imf::hasOwner(h));
  EXPECT_EQ(Imf::owner(h), "Jane Doe");
  ASSERT_TRUE(Imf::hasCapDate(h));
  EXPECT_EQ(Imf::capDate(h), "2024:06:01 12:34:56");
  ASSERT_TRUE(Imf::hasLatitude(h));
  EXPECT_NEAR(Imf::latitude(h), 48 + 51 / 60.0 + 24 / 3600.0, 1e-4);
  EXPECT_NEAR(Imf::longitude(h), 2 + 21 / 60.0, 1e-4);
  EXPECT_NEAR(Imf::expTime(h), 1 / 250.0, 1e-7);
  const auto* make = h.findTypedAttribute<Imf::StringAttribute>("Exif.Image.Make");
  ASSERT_NE(make, nullptr);
  EXPECT_EQ(make->value(), "Fujifilm");
  const auto* orientation = h.findTypedAttribute<Imf::StringAttribute>("Exif.Image.Orientation");
  ASSERT_NE(orientation, nullptr);
  EXPECT_EQ(orientation->value(), "1");
}

}  // namespace
