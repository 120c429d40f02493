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

void WriteBytes(const std::string& Name, const std::string& Bytes) {
  std::ofstream(Name, std::ios::binary) << Bytes;
}

class MetadataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
  // A portrait stored turned (orientation 6) with camera, copyright and GPS fields.
  void SetUp() override {
    ASSERT_TRUE(MakeTurnedPhoto(Photo, 6));
    ASSERT_TRUE(AddPhotoFields(Photo));
  }
  TempFolder Dir;
  const std::string Photo = Dir.File("photo.jpg");
};

TEST_F(MetadataTest, TheMetadataFileKeepsEveryField) {
  const PhotoMetadata Read = ReadPhotoMetadata(Photo);
  EXPECT_EQ(Read.Value("Exif.Image.Make"), "Fujifilm");
  EXPECT_EQ(Read.Value("Exif.Image.Orientation"), "6");
  EXPECT_EQ(Read.Value("Xmp.dc.creator"), "Jane Doe");
  EXPECT_EQ(Read.Value("Iptc.Application2.Byline"), "Jane Doe");
  const std::string Kept = Dir.File("metadata.exv");
  WriteBytes(Kept, MetadataFileBytes(Read));
  EXPECT_EQ(ReadMetadataFile(Kept).TextFields(), Read.TextFields());
}

TEST_F(MetadataTest, PicturesOfUnknownFormatsOrNoFileHaveNone) {
  EXPECT_TRUE(ReadPhotoMetadata("rose:").Empty());
  const std::string Pfm = Dir.File("picture.pfm");
  ASSERT_TRUE(MakeRosePhoto(Pfm));
  EXPECT_TRUE(ReadPhotoMetadata(Pfm).Empty());
  EXPECT_THROW(ReadMetadataFile(Dir.File("missing.exv")), std::runtime_error);
}

// Read back with Exiv2, every export has the photo's fields, orientation 1, the exported size
// and Kalvo as its software; its pixels and its sRGB profile are those the encoder wrote.
TEST_F(MetadataTest, ExportsCarryThePhotosFieldsAndTheirOwn) {
  const PhotoMetadata Fields =
      MetadataForExport(ReadPhotoMetadata(Photo), {30, 40, false, "Kalvo 9.8.7"});
  for (const char* Format : {"PNG", "TIFF", "JPEG"}) {
    SCOPED_TRACE(Format);
    Magick::Image Picture(Magick::Geometry(30, 40), Magick::ColorRGB(0.2, 0.5, 0.7));
    Picture.magick(Format);
    Picture.profile("ICC", Magick::Blob(SRGBProfile().data(), SRGBProfile().size()));
    Magick::Blob Encoded;
    Picture.write(&Encoded);
    const std::string Tagged = WithMetadata(Encoded.data(), Encoded.length(), Fields);
    const std::string Name = Dir.File(std::string("export.") + Format);
    WriteBytes(Name, Tagged);

    const PhotoMetadata Back = ReadPhotoMetadata(Name);
    EXPECT_EQ(Back.Value("Exif.Image.Make"), "Fujifilm");
    EXPECT_EQ(Back.Value("Exif.Image.Model"), "X-T5");
    EXPECT_EQ(Back.Value("Exif.Photo.DateTimeOriginal"), "2024:06:01 12:34:56");
    EXPECT_EQ(Back.Value("Exif.Photo.ExposureTime"), "1/250");
    EXPECT_EQ(Back.Value("Exif.Image.Copyright"), "Jane Doe");
    EXPECT_EQ(Back.Value("Exif.GPSInfo.GPSLatitude"), "48/1 51/1 2400/100");
    EXPECT_EQ(Back.Value("Exif.GPSInfo.GPSLongitudeRef"), "E");
    EXPECT_EQ(Back.Value("Xmp.dc.rights"), "lang=\"x-default\" Jane Doe, all rights reserved");
    EXPECT_EQ(Back.Value("Iptc.Application2.Byline"), "Jane Doe");
    EXPECT_EQ(Back.Value("Exif.Image.Orientation"), "1");
    EXPECT_EQ(Back.Value("Xmp.tiff.Orientation"), "1");
    EXPECT_EQ(Back.Value("Exif.Photo.PixelXDimension"), "30");
    EXPECT_EQ(Back.Value("Exif.Photo.PixelYDimension"), "40");
    EXPECT_EQ(Back.Value("Exif.Image.Software"), "Kalvo 9.8.7");
    EXPECT_EQ(Back.Value("Exif.Photo.ColorSpace"), "1");

    Magick::Image Decoded(Name), Original(Encoded);
    EXPECT_EQ(Decoded.columns(), 30u);
    EXPECT_EQ(Decoded.rows(), 40u);
    EXPECT_EQ(Decoded.signature(), Original.signature());
    const Magick::Blob Profile = Decoded.profile("ICC");
    EXPECT_EQ(std::string(static_cast<const char*>(Profile.data()), Profile.length()),
              SRGBProfile());
  }
}

// A photo without fields still gives an export its own: upright, its size, its software.
TEST_F(MetadataTest, AnExportOfAPhotoWithoutFieldsStillSaysWhatItIs) {
  const PhotoMetadata Fields = MetadataForExport(PhotoMetadata(), {8, 6, true, "Kalvo 9.8.7"});
  EXPECT_EQ(Fields.Value("Exif.Image.Orientation"), "1");
  EXPECT_EQ(Fields.Value("Exif.Photo.PixelXDimension"), "8");
  EXPECT_EQ(Fields.Value("Exif.Image.Software"), "Kalvo 9.8.7");
  EXPECT_EQ(Fields.Value("Exif.Photo.ColorSpace"), "65535");
  EXPECT_EQ(Fields.Value("Xmp.tiff.Orientation"), "");  // no XMP packet made for it alone
}

}  // namespace
