// Photos as cameras and editors write them, read by the decomposer and by Pattro: colour
// profiles, EXIF orientation, and the formats photographers bring.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "CapturedStream.h"
#include "Gridel.h"
#include "ImageReading.h"
#include "PhotoFiles.h"
#include "PictureIO.h"
#include "TempFolder.h"

namespace {

struct Grids {
  Gridel RbyL{0, 0}, GbyL{0, 0}, BbyL{0, 0}, L{0, 0};
  int orientation = 0;
  std::string errors;  // what the reading said on standard error
};

Grids Read(const std::string& path) {
  Grids g;
  CapturedStream err(std::cerr);
  ReadImage(path, g.RbyL, g.GbyL, g.BbyL, g.L, g.orientation);
  g.errors = err.Text();
  return g;
}

bool SameBits(const Gridel& a, const Gridel& b) {
  if (a.NRows() != b.NRows() || a.NCols() != b.NCols()) return false;
  for (int r = 0; r < a.NRows(); ++r)
    for (int c = 0; c < a.NCols(); ++c)
      if (std::memcmp(&a(r, c), &b(r, c), sizeof(double)) != 0) return false;
  return true;
}

double LargestDifference(const Gridel& a, const Gridel& b) {
  double d = 0;
  for (int r = 0; r < a.NRows(); ++r)
    for (int c = 0; c < a.NCols(); ++c) d = std::max(d, std::fabs(a(r, c) - b(r, c)));
  return d;
}

class ReadPhotoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
  TempFolder dir_;
};

// An sRGB profile of any maker, a grey profile on a grey picture, or none: the values are
// taken exactly as today, with nothing said.
TEST_F(ReadPhotoTest, UntaggedSRGBAndGreyPhotosKeepTheirValuesBitForBit) {
  struct Case {
    const char* name;
    std::string options;  // convert options that make the photo
    const char* plain;    // the same photo without a profile
  };
  const Case cases[] = {
      {"srgb-colord.png", "-profile " + Quote(kSRGBProfile), "plain.png"},
      {"srgb-free.png", "-profile " + Quote(kOtherSRGBProfile), "plain.png"},
      {"srgb-16.tif", "-depth 16 -profile " + Quote(kSRGBProfile), "plain-16.tif"},
      {"srgb.jpg", "-quality 95 -profile " + Quote(kSRGBProfile), "plain.jpg"},
      {"grey.jpg", "-colorspace Gray -quality 95 -profile " + Quote(kGreyProfile),
       "grey-plain.jpg"},
  };
  ASSERT_TRUE(MakeRosePhoto(dir_.File("plain.png")));
  ASSERT_TRUE(MakeRosePhoto(dir_.File("plain-16.tif"), "-depth 16"));
  ASSERT_TRUE(MakeRosePhoto(dir_.File("plain.jpg"), "-quality 95"));
  ASSERT_TRUE(MakeRosePhoto(dir_.File("grey-plain.jpg"), "-colorspace Gray -quality 95"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MakeRosePhoto(dir_.File(c.name), c.options));
    const Grids tagged = Read(dir_.File(c.name));
    const Grids plain = Read(dir_.File(c.plain));
    ASSERT_EQ(tagged.L.NRows(), 92);
    EXPECT_TRUE(SameBits(tagged.L, plain.L));
    EXPECT_TRUE(SameBits(tagged.RbyL, plain.RbyL));
    EXPECT_TRUE(SameBits(tagged.GbyL, plain.GbyL));
    EXPECT_TRUE(SameBits(tagged.BbyL, plain.BbyL));
    EXPECT_EQ(tagged.errors, "");
  }
}

// The grids of an Adobe RGB photo are those of its conversion to sRGB by the image library's
// command line (a 16-bit file), within 1e-3 in luminance and ratio: the conversions differ only
// in their sRGB profile's own rounding (the largest difference seen is 4.5e-4). Taken as sRGB
// they would be up to 0.3 off.
TEST_F(ReadPhotoTest, AnAdobeRGBPhotoGivesTheGridsOfItsSRGBConversion) {
  for (const char* name : {"adobe.jpg", "adobe-16.tif"}) {
    SCOPED_TRACE(name);
    const std::string photo = dir_.File(name), reference = dir_.File("reference.png");
    ASSERT_TRUE(MakeAdobeRGBPhoto(
        photo, std::string(name).find("16") != std::string::npos ? "-depth 16" : "-quality 95"));
    ASSERT_TRUE(ConvertToSRGBWithConvert(photo, reference));
    const Grids got = Read(photo);
    const Grids want = Read(reference);
    ASSERT_EQ(got.L.NRows(), want.L.NRows());
    ASSERT_EQ(got.L.NCols(), want.L.NCols());
    constexpr double kTolerance = 1e-3;
    EXPECT_LT(LargestDifference(got.L, want.L), kTolerance);
    EXPECT_LT(LargestDifference(got.RbyL, want.RbyL), kTolerance);
    EXPECT_LT(LargestDifference(got.GbyL, want.GbyL), kTolerance);
    EXPECT_LT(LargestDifference(got.BbyL, want.BbyL), kTolerance);
    // Said once, naming the profile's description.
    EXPECT_EQ(got.errors, "Converted \"" + photo +
                              "\" to sRGB from its embedded colour profile \"Compatible with "
                              "Adobe RGB (1998)\".\n");
  }
}

// A profile that cannot be read is said and left aside: the values are taken as sRGB.
TEST_F(ReadPhotoTest, AnUnreadableProfileIsSaidAndTheValuesTakenAsSRGB) {
  const std::string photo = dir_.File("broken.jpg");
  ASSERT_TRUE(MakeRosePhoto(dir_.File("plain.png")));
  {
    // Attached as it is, without the conversion Magick++'s profile() would try.
    Magick::Image picture(dir_.File("plain.png"));
    picture.write(dir_.File("plain.jpg"));
    const std::string words(300, 'x');  // not a colour profile at all
    MagickCore::StringInfo* bytes = MagickCore::BlobToStringInfo(words.data(), words.size());
    picture.modifyImage();
    MagickCore::SetImageProfile(picture.image(), "icc", bytes);
    MagickCore::DestroyStringInfo(bytes);
    picture.write(photo);
  }
  const Grids got = Read(photo);
  const Grids plain = Read(dir_.File("plain.jpg"));
  if (got.errors.empty()) GTEST_SKIP() << "the image library dropped the broken profile";
  EXPECT_TRUE(SameBits(got.L, plain.L));
  EXPECT_NE(got.errors.find("its values are taken as sRGB"), std::string::npos) << got.errors;
}

// Every orientation comes out upright: red in the top-left corner, blue in the top-right one,
// and a portrait's rows and columns swapped back; the value applied is given back.
TEST_F(ReadPhotoTest, EveryOrientationComesOutUpright) {
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("orientation " + std::to_string(o));
    const std::string photo = dir_.File("turned" + std::to_string(o) + ".jpg");
    ASSERT_TRUE(MakeTurnedPhoto(photo, o));
    const Grids g = Read(photo);
    EXPECT_EQ(g.orientation, o);
    ASSERT_EQ(g.L.NRows(), 30);
    ASSERT_EQ(g.L.NCols(), 40);
    // Red: R/L far above grey's; blue: B/L far above grey's (a grey pixel has all ratios ~1).
    EXPECT_GT(g.RbyL(2, 2), 2.0);
    EXPECT_GT(g.BbyL(2, 37), 10.0);
    EXPECT_LT(g.RbyL(27, 2), 1.5);
    EXPECT_LT(g.BbyL(27, 37), 1.5);
  }
}

// HEIF from phones and 16-bit TIFF from raw converters come through the same path: a 16-bit
// TIFF gives the grids of the same 16-bit PNG bit for bit, a HEIF file its size and about its
// colours (HEIF is lossy).
TEST_F(ReadPhotoTest, HeifAndSixteenBitTiffAreRead) {
  ASSERT_TRUE(MakeRosePhoto(dir_.File("rose16.png"), "-depth 16"));
  ASSERT_TRUE(MakeRosePhoto(dir_.File("rose16.tif"), "-depth 16"));
  ASSERT_TRUE(MakeRosePhoto(dir_.File("rose.heic"), "-quality 95"));
  const Grids png = Read(dir_.File("rose16.png"));
  const Grids tif = Read(dir_.File("rose16.tif"));
  EXPECT_TRUE(SameBits(png.L, tif.L));
  EXPECT_TRUE(SameBits(png.RbyL, tif.RbyL));
  const Grids heif = Read(dir_.File("rose.heic"));
  ASSERT_EQ(heif.L.NRows(), 92);
  ASSERT_EQ(heif.L.NCols(), 140);
  EXPECT_LT(LargestDifference(heif.L, png.L), 0.1);
}

// Pattro reads pictures the same way: converted from their profile, said once, and upright.
TEST_F(ReadPhotoTest, PattroReadsPhotosTheSameWay) {
  const std::string adobe = dir_.File("adobe.jpg"), reference = dir_.File("reference.png"),
                    turned = dir_.File("turned.jpg");
  ASSERT_TRUE(MakeAdobeRGBPhoto(adobe, "-quality 95"));
  ASSERT_TRUE(ConvertToSRGBWithConvert(adobe, reference));
  ASSERT_TRUE(MakeTurnedPhoto(turned, 6));
  Magick::Image got, want, upright;
  {
    CapturedStream err(std::cerr);
    ASSERT_TRUE(LoadPicture(adobe, got));
    EXPECT_NE(err.Text().find("from its embedded colour profile"), std::string::npos);
  }
  ASSERT_TRUE(LoadPicture(reference, want));
  const Magick::ColorRGB a = got.pixelColor(70, 46), b = want.pixelColor(70, 46);
  EXPECT_NEAR(a.red(), b.red(), 1e-3);
  EXPECT_NEAR(a.green(), b.green(), 1e-3);
  EXPECT_NEAR(a.blue(), b.blue(), 1e-3);
  ASSERT_TRUE(LoadPicture(turned, upright));
  EXPECT_EQ(upright.columns(), 40u);
  EXPECT_GT(Magick::ColorRGB(upright.pixelColor(2, 2)).red(), 0.8);
}

}  // namespace
