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
  int Orientation = 0;
  std::string Errors;  // what the reading said on standard error
};

Grids Read(const std::string& Path) {
  Grids G;
  CapturedStream Err(std::cerr);
  ReadImage(Path, G.RbyL, G.GbyL, G.BbyL, G.L, G.Orientation);
  G.Errors = Err.Text();
  return G;
}

bool SameBits(const Gridel& A, const Gridel& B) {
  if (A.NRows() != B.NRows() || A.NCols() != B.NCols()) return false;
  for (int r = 0; r < A.NRows(); ++r)
    for (int c = 0; c < A.NCols(); ++c)
      if (std::memcmp(&A(r, c), &B(r, c), sizeof(double)) != 0) return false;
  return true;
}

double LargestDifference(const Gridel& A, const Gridel& B) {
  double D = 0;
  for (int r = 0; r < A.NRows(); ++r)
    for (int c = 0; c < A.NCols(); ++c) D = std::max(D, std::fabs(A(r, c) - B(r, c)));
  return D;
}

class ReadPhotoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
  TempFolder Dir;
};

// An sRGB profile of any maker, a grey profile on a grey picture, or none: the values are
// taken exactly as today, with nothing said.
TEST_F(ReadPhotoTest, UntaggedSRGBAndGreyPhotosKeepTheirValuesBitForBit) {
  struct Case {
    const char* Name;
    std::string Options;  // convert options that make the photo
    const char* Plain;    // the same photo without a profile
  };
  const Case Cases[] = {
      {"srgb-colord.png", "-profile " + Quote(kSRGBProfile), "plain.png"},
      {"srgb-free.png", "-profile " + Quote(kOtherSRGBProfile), "plain.png"},
      {"srgb-16.tif", "-depth 16 -profile " + Quote(kSRGBProfile), "plain-16.tif"},
      {"srgb.jpg", "-quality 95 -profile " + Quote(kSRGBProfile), "plain.jpg"},
      {"grey.jpg", "-colorspace Gray -quality 95 -profile " + Quote(kGreyProfile),
       "grey-plain.jpg"},
  };
  ASSERT_TRUE(MakeRosePhoto(Dir.File("plain.png")));
  ASSERT_TRUE(MakeRosePhoto(Dir.File("plain-16.tif"), "-depth 16"));
  ASSERT_TRUE(MakeRosePhoto(Dir.File("plain.jpg"), "-quality 95"));
  ASSERT_TRUE(MakeRosePhoto(Dir.File("grey-plain.jpg"), "-colorspace Gray -quality 95"));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(MakeRosePhoto(Dir.File(C.Name), C.Options));
    const Grids Tagged = Read(Dir.File(C.Name));
    const Grids Plain = Read(Dir.File(C.Plain));
    ASSERT_EQ(Tagged.L.NRows(), 92);
    EXPECT_TRUE(SameBits(Tagged.L, Plain.L));
    EXPECT_TRUE(SameBits(Tagged.RbyL, Plain.RbyL));
    EXPECT_TRUE(SameBits(Tagged.GbyL, Plain.GbyL));
    EXPECT_TRUE(SameBits(Tagged.BbyL, Plain.BbyL));
    EXPECT_EQ(Tagged.Errors, "");
  }
}

// The grids of an Adobe RGB photo are those of its conversion to sRGB by the image library's
// command line (a 16-bit file), within 1e-3 in luminance and ratio: the conversions differ only
// in their sRGB profile's own rounding (the largest difference seen is 4.5e-4). Taken as sRGB
// they would be up to 0.3 off.
TEST_F(ReadPhotoTest, AnAdobeRGBPhotoGivesTheGridsOfItsSRGBConversion) {
  for (const char* Name : {"adobe.jpg", "adobe-16.tif"}) {
    SCOPED_TRACE(Name);
    const std::string Photo = Dir.File(Name), Reference = Dir.File("reference.png");
    ASSERT_TRUE(MakeAdobeRGBPhoto(
        Photo, std::string(Name).find("16") != std::string::npos ? "-depth 16" : "-quality 95"));
    ASSERT_TRUE(ConvertToSRGBWithConvert(Photo, Reference));
    const Grids Got = Read(Photo);
    const Grids Want = Read(Reference);
    ASSERT_EQ(Got.L.NRows(), Want.L.NRows());
    ASSERT_EQ(Got.L.NCols(), Want.L.NCols());
    constexpr double Tolerance = 1e-3;
    EXPECT_LT(LargestDifference(Got.L, Want.L), Tolerance);
    EXPECT_LT(LargestDifference(Got.RbyL, Want.RbyL), Tolerance);
    EXPECT_LT(LargestDifference(Got.GbyL, Want.GbyL), Tolerance);
    EXPECT_LT(LargestDifference(Got.BbyL, Want.BbyL), Tolerance);
    // Said once, naming the profile's description.
    EXPECT_EQ(Got.Errors, "Converted \"" + Photo +
                              "\" to sRGB from its embedded colour profile \"Compatible with "
                              "Adobe RGB (1998)\".\n");
  }
}

// A profile that cannot be read is said and left aside: the values are taken as sRGB.
TEST_F(ReadPhotoTest, AnUnreadableProfileIsSaidAndTheValuesTakenAsSRGB) {
  const std::string Photo = Dir.File("broken.jpg");
  ASSERT_TRUE(MakeRosePhoto(Dir.File("plain.png")));
  {
    // Attached as it is, without the conversion Magick++'s profile() would try.
    Magick::Image Picture(Dir.File("plain.png"));
    Picture.write(Dir.File("plain.jpg"));
    const std::string Words(300, 'x');  // not a colour profile at all
    MagickCore::StringInfo* Bytes = MagickCore::BlobToStringInfo(Words.data(), Words.size());
    Picture.modifyImage();
    MagickCore::SetImageProfile(Picture.image(), "icc", Bytes);
    MagickCore::DestroyStringInfo(Bytes);
    Picture.write(Photo);
  }
  const Grids Got = Read(Photo);
  const Grids Plain = Read(Dir.File("plain.jpg"));
  if (Got.Errors.empty()) GTEST_SKIP() << "the image library dropped the broken profile";
  EXPECT_TRUE(SameBits(Got.L, Plain.L));
  EXPECT_NE(Got.Errors.find("its values are taken as sRGB"), std::string::npos) << Got.Errors;
}

// Every orientation comes out upright: red in the top-left corner, blue in the top-right one,
// and a portrait's rows and columns swapped back; the value applied is given back.
TEST_F(ReadPhotoTest, EveryOrientationComesOutUpright) {
  for (int O = 1; O <= 8; ++O) {
    SCOPED_TRACE("orientation " + std::to_string(O));
    const std::string Photo = Dir.File("turned" + std::to_string(O) + ".jpg");
    ASSERT_TRUE(MakeTurnedPhoto(Photo, O));
    const Grids G = Read(Photo);
    EXPECT_EQ(G.Orientation, O);
    ASSERT_EQ(G.L.NRows(), 30);
    ASSERT_EQ(G.L.NCols(), 40);
    // Red: R/L far above grey's; blue: B/L far above grey's (a grey pixel has all ratios ~1).
    EXPECT_GT(G.RbyL(2, 2), 2.0);
    EXPECT_GT(G.BbyL(2, 37), 10.0);
    EXPECT_LT(G.RbyL(27, 2), 1.5);
    EXPECT_LT(G.BbyL(27, 37), 1.5);
  }
}

// HEIF from phones and 16-bit TIFF from raw converters come through the same path: a 16-bit
// TIFF gives the grids of the same 16-bit PNG bit for bit, a HEIF file its size and about its
// colours (HEIF is lossy).
TEST_F(ReadPhotoTest, HeifAndSixteenBitTiffAreRead) {
  ASSERT_TRUE(MakeRosePhoto(Dir.File("rose16.png"), "-depth 16"));
  ASSERT_TRUE(MakeRosePhoto(Dir.File("rose16.tif"), "-depth 16"));
  ASSERT_TRUE(MakeRosePhoto(Dir.File("rose.heic"), "-quality 95"));
  const Grids Png = Read(Dir.File("rose16.png"));
  const Grids Tif = Read(Dir.File("rose16.tif"));
  EXPECT_TRUE(SameBits(Png.L, Tif.L));
  EXPECT_TRUE(SameBits(Png.RbyL, Tif.RbyL));
  const Grids Heif = Read(Dir.File("rose.heic"));
  ASSERT_EQ(Heif.L.NRows(), 92);
  ASSERT_EQ(Heif.L.NCols(), 140);
  EXPECT_LT(LargestDifference(Heif.L, Png.L), 0.1);
}

// Pattro reads pictures the same way: converted from their profile, said once, and upright.
TEST_F(ReadPhotoTest, PattroReadsPhotosTheSameWay) {
  const std::string Adobe = Dir.File("adobe.jpg"), Reference = Dir.File("reference.png"),
                    Turned = Dir.File("turned.jpg");
  ASSERT_TRUE(MakeAdobeRGBPhoto(Adobe, "-quality 95"));
  ASSERT_TRUE(ConvertToSRGBWithConvert(Adobe, Reference));
  ASSERT_TRUE(MakeTurnedPhoto(Turned, 6));
  Magick::Image Got, Want, Upright;
  {
    CapturedStream Err(std::cerr);
    ASSERT_TRUE(LoadPicture(Adobe, Got));
    EXPECT_NE(Err.Text().find("from its embedded colour profile"), std::string::npos);
  }
  ASSERT_TRUE(LoadPicture(Reference, Want));
  const Magick::ColorRGB A = Got.pixelColor(70, 46), B = Want.pixelColor(70, 46);
  EXPECT_NEAR(A.red(), B.red(), 1e-3);
  EXPECT_NEAR(A.green(), B.green(), 1e-3);
  EXPECT_NEAR(A.blue(), B.blue(), 1e-3);
  ASSERT_TRUE(LoadPicture(Turned, Upright));
  EXPECT_EQ(Upright.columns(), 40u);
  EXPECT_GT(Magick::ColorRGB(Upright.pixelColor(2, 2)).red(), 0.8);
}

}  // namespace
