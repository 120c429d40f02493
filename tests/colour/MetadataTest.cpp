// A photo's metadata read with Exiv2, kept in a metadata file, and written into exported
// pictures with the fields that describe the picture itself set anew.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ColourProfiles.h"
#include "ExportTags.h"
#include "PhotoFiles.h"
#include "PhotoMetadata.h"
#include "TempFolder.h"

namespace {

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

class MetadataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
  // A portrait stored turned (orientation 6) with camera, copyright and GPS fields.
  void SetUp() override {
    ASSERT_TRUE(MakeTurnedPhoto(photo_, 6));
    ASSERT_TRUE(AddPhotoFields(photo_));
  }
  TempFolder dir_;
  const std::string photo_ = dir_.File("photo.jpg");
};

TEST_F(MetadataTest, TheMetadataFileKeepsEveryField) {
  const PhotoMetadata read = ReadPhotoMetadata(photo_);
  EXPECT_EQ(read.Value("Exif.Image.Make"), "Fujifilm");
  EXPECT_EQ(read.Value("Exif.Image.Orientation"), "6");
  EXPECT_EQ(read.Value("Xmp.dc.creator"), "Jane Doe");
  EXPECT_EQ(read.Value("Iptc.Application2.Byline"), "Jane Doe");
  const std::string kept = dir_.File("metadata.exv");
  WriteBytes(kept, MetadataFileBytes(read));
  EXPECT_EQ(ReadMetadataFile(kept).TextFields(), read.TextFields());
}

TEST_F(MetadataTest, PicturesOfUnknownFormatsOrNoFileHaveNone) {
  EXPECT_TRUE(ReadPhotoMetadata("rose:").Empty());
  const std::string pfm = dir_.File("picture.pfm");
  ASSERT_TRUE(MakeRosePhoto(pfm));
  EXPECT_TRUE(ReadPhotoMetadata(pfm).Empty());
  EXPECT_THROW(ReadMetadataFile(dir_.File("missing.exv")), std::runtime_error);
}

// Read back with Exiv2, every export has the photo's fields, orientation 1, the exported size
// and Kalvo as its software; its pixels and its sRGB profile are those the encoder wrote.
TEST_F(MetadataTest, ExportsCarryThePhotosFieldsAndTheirOwn) {
  const PhotoMetadata fields =
      MetadataForExport(ReadPhotoMetadata(photo_), {30, 40, false, "Kalvo 9.8.7"});
  for (const char* format : {"PNG", "TIFF", "JPEG"}) {
    SCOPED_TRACE(format);
    Magick::Image picture(Magick::Geometry(30, 40), Magick::ColorRGB(0.2, 0.5, 0.7));
    picture.magick(format);
    picture.profile("ICC", Magick::Blob(SRGBProfile().data(), SRGBProfile().size()));
    Magick::Blob encoded;
    picture.write(&encoded);
    const std::string tagged = WithMetadata(encoded.data(), encoded.length(), fields);
    const std::string name = dir_.File(std::string("export.") + format);
    WriteBytes(name, tagged);

    const PhotoMetadata back = ReadPhotoMetadata(name);
    EXPECT_EQ(back.Value("Exif.Image.Make"), "Fujifilm");
    EXPECT_EQ(back.Value("Exif.Image.Model"), "X-T5");
    EXPECT_EQ(back.Value("Exif.Photo.DateTimeOriginal"), "2024:06:01 12:34:56");
    EXPECT_EQ(back.Value("Exif.Photo.ExposureTime"), "1/250");
    EXPECT_EQ(back.Value("Exif.Image.Copyright"), "Jane Doe");
    EXPECT_EQ(back.Value("Exif.GPSInfo.GPSLatitude"), "48/1 51/1 2400/100");
    EXPECT_EQ(back.Value("Exif.GPSInfo.GPSLongitudeRef"), "E");
    EXPECT_EQ(back.Value("Xmp.dc.rights"), "lang=\"x-default\" Jane Doe, all rights reserved");
    EXPECT_EQ(back.Value("Iptc.Application2.Byline"), "Jane Doe");
    EXPECT_EQ(back.Value("Exif.Image.Orientation"), "1");
    EXPECT_EQ(back.Value("Xmp.tiff.Orientation"), "1");
    EXPECT_EQ(back.Value("Exif.Photo.PixelXDimension"), "30");
    EXPECT_EQ(back.Value("Exif.Photo.PixelYDimension"), "40");
    EXPECT_EQ(back.Value("Exif.Image.Software"), "Kalvo 9.8.7");
    EXPECT_EQ(back.Value("Exif.Photo.ColorSpace"), "1");

    Magick::Image decoded(name), original(encoded);
    EXPECT_EQ(decoded.columns(), 30u);
    EXPECT_EQ(decoded.rows(), 40u);
    EXPECT_EQ(decoded.signature(), original.signature());
    const Magick::Blob profile = decoded.profile("ICC");
    EXPECT_EQ(std::string(static_cast<const char*>(profile.data()), profile.length()),
              SRGBProfile());
  }
}

// A photo without fields still gives an export its own: upright, its size, its software.
TEST_F(MetadataTest, AnExportOfAPhotoWithoutFieldsStillSaysWhatItIs) {
  const PhotoMetadata fields = MetadataForExport(PhotoMetadata(), {8, 6, true, "Kalvo 9.8.7"});
  EXPECT_EQ(fields.Value("Exif.Image.Orientation"), "1");
  EXPECT_EQ(fields.Value("Exif.Photo.PixelXDimension"), "8");
  EXPECT_EQ(fields.Value("Exif.Image.Software"), "Kalvo 9.8.7");
  EXPECT_EQ(fields.Value("Exif.Photo.ColorSpace"), "65535");
  EXPECT_EQ(fields.Value("Xmp.tiff.Orientation"), "");  // no XMP packet made for it alone
}

}  // namespace
