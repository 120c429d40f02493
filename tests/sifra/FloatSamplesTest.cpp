// Non-finite samples of float pictures, found in the files the image library would clamp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "FloatSamples.h"
#include "HostilePictures.h"
#include "TempWorkDir.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A 3 x 2 grey PFM ("Pf"), big-endian (positive scale), holding v at row 0, column 1.
void BigEndianGreyPfm(const std::string& Name, float v) {
  std::string Bytes = "Pf\n3 2\n1.0\n";
  for (int i = 0; i < 6; ++i) {
    // Rows run from the bottom up: row 0 of 2 is the second one in the file.
    const float s = i == 3 + 1 ? v : 0.25f;
    std::uint32_t Bits;
    std::memcpy(&Bits, &s, 4);
    for (int k = 3; k >= 0; --k) Bytes += static_cast<char>((Bits >> (8 * k)) & 0xff);
  }
  std::ofstream(Name, std::ios::binary) << Bytes;
}

class FloatSamplesTest : public TempWorkDir {};

TEST_F(FloatSamplesTest, TheFirstNonFiniteSampleIsNamedWithItsPlace) {
  hostile::PfmWith("nan.pfm", kNaN);
  hostile::PfmWith("inf.pfm", kInf);
  hostile::PfmWith("minus.pfm", -kInf);
  hostile::PfmWith("fine.pfm", 1e30f);
  BigEndianGreyPfm("grey.pfm", kNaN);
  BigEndianGreyPfm("grey-fine.pfm", 0.75f);
  hostile::ExrWith("nan.exr", kNaN);
  hostile::ExrWith("inf.exr", -kInf);
  hostile::ExrWith("fine.exr", 65504.0f);
  const struct {
    const char* File;
    const char* Magick;
    std::string Found;
  } Cases[] = {
      {"nan.pfm", "PFM", "NaN at row 1, column 2"},
      {"inf.pfm", "PFM", "+infinity at row 1, column 2"},
      {"minus.pfm", "PFM", "-infinity at row 1, column 2"},
      {"fine.pfm", "PFM", ""},
      {"grey.pfm", "PFM", "NaN at row 0, column 1"},
      {"grey-fine.pfm", "PFM", ""},
      {"nan.exr", "EXR", "NaN at row 2, column 3"},
      {"inf.exr", "EXR", "-infinity at row 2, column 3"},
      {"fine.exr", "EXR", ""},
      // Other formats, and files that are not what the library said, are left to the library.
      {"nan.pfm", "PNG", ""},
      {"nan.exr", "PFM", ""},
      {"nan.pfm", "EXR", ""},
      {"missing.pfm", "PFM", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(FirstNonFiniteSample(C.File, C.Magick), C.Found) << C.File;
}

// Every float format the library clips: the first non-finite sample by its place in the picture
// (FITS rows run from the bottom up, MIFF holds three samples a pixel, TIFF and FITS one for these
// grey files), and the samples outside [0, 1] counted up to it.
TEST_F(FloatSamplesTest, EveryFloatFormatIsSurveyedForNonFiniteAndClippedSamples) {
  const struct {
    const char* File;
    const char* Magick;
    std::vector<float> Values;  // the first samples of the file, the rest 1
    std::string Found;
    long long Outside;
  } Cases[] = {
      {"clip.tif", "TIFF", {2.0f, -0.5f, -0.0f, 1.0f, 1e30f}, "", 3},
      {"nan.tif", "TIFF", {2.0f, kNaN, -1.0f}, "NaN at row 0, column 1", 1},
      {"inf.tif", "TIFF", {0.0f, 0.0f, 0.0f, 0.0f, kInf}, "+infinity at row 1, column 0", 0},
      {"clip.miff", "MIFF", {1.5f}, "", 1},
      {"inf.miff", "MIFF", {0.5f, 0.5f, 0.5f, -kInf}, "-infinity at row 0, column 1", 0},
      // The library scales FITS values to the range they span: nothing is clipped.
      {"clip.fits", "FITS", {2.0f, -3.0f}, "", 0},
      {"nan.fits", "FITS", {0.0f, 0.0f, 0.0f, 0.0f, kNaN}, "NaN at row 0, column 0", 0},
      {"nan2.fits", "FITS", {0.0f, kNaN}, "NaN at row 1, column 1", 0},
  };
  for (const auto& C : Cases) {
    hostile::FloatFileWith(C.File, C.Values);
    const FloatSurvey S = SurveyFloatSamples(C.File, C.Magick);
    EXPECT_EQ(S.FirstNonFinite, C.Found) << C.File;
    EXPECT_EQ(S.OutsideUnitRange, C.Outside) << C.File;
  }
  // PFM and EXR values beyond 1 are counted as well; pictures that are not float files give
  // nothing.
  hostile::PfmWith("big.pfm", 1e30f);
  hostile::ExrWith("big.exr", 65504.0f);
  Magick::Image("rose:").write("rose.tif");
  EXPECT_EQ(SurveyFloatSamples("big.pfm", "PFM").OutsideUnitRange, 1);
  EXPECT_EQ(SurveyFloatSamples("big.exr", "EXR").OutsideUnitRange, 1);
  EXPECT_EQ(SurveyFloatSamples("rose.tif", "TIFF").OutsideUnitRange, 0);
  EXPECT_EQ(SurveyFloatSamples("rose.tif", "TIFF").FirstNonFinite, "");
}

// A file that ends early is searched as far as its whole rows go; the rest is the library's to
// judge.
TEST_F(FloatSamplesTest, ATruncatedPfmIsSearchedAsFarAsItGoes) {
  hostile::PfmWith("nan.pfm", kNaN);
  const std::string Whole = ReadFile("nan.pfm");
  const std::size_t Header = std::string("PF\n4 3\n-1.000000\n").size();
  // The NaN is sample 19 of the file (the middle row comes second).
  std::ofstream("before.pfm", std::ios::binary) << Whole.substr(0, Header + 4 * 19);
  std::ofstream("after.pfm", std::ios::binary) << Whole.substr(0, Header + 4 * 20 + 2);
  EXPECT_EQ(FirstNonFiniteSample("before.pfm", "PFM"), "");
  EXPECT_EQ(FirstNonFiniteSample("after.pfm", "PFM"), "");
  EXPECT_EQ(FirstNonFiniteSample("nan.pfm", "PFM"), "NaN at row 1, column 2");
}

}  // namespace
