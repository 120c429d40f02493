// t_EXR_IO<float>::SaveEXR, read back with the OpenEXR library: row order, channel counts,
// the refused channel count, header settings and values beyond the half range.
#include <Imath/half.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExrRead.h"
#include "Image/EXR_IO.h"

namespace {

// Keeps the list of files a test may create, so that they are removed even when an ASSERT ends the
// test early.
class SaveEXRTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running at the same time apart. Any old file of that name
  // is removed first, so a file found later was made by this test.
  std::string Name(const char* base) {
    const std::string n = std::string(::testing::TempDir()) + "kalvo_exr_" +
                          std::to_string(getpid()) + "_" + base + ".exr";
    std::remove(n.c_str());
    made_.push_back(n);
    return n;
  }
  void TearDown() override {
    for (const auto& n : made_) std::remove(n.c_str());
  }
  std::vector<std::string> made_;
};

// Compares without tolerance, so callers pass only values that a 16-bit half holds exactly, such
// as 0.25 or 2.625.
void ExpectPixel(const Imf::Rgba& p, float r, float g, float b, float a) {
  EXPECT_EQ(float(p.r), r);
  EXPECT_EQ(float(p.g), g);
  EXPECT_EQ(float(p.b), b);
  EXPECT_EQ(float(p.a), a);
}

TEST_F(SaveEXRTest, BottomUpBufferBecomesAnUprightFile) {
  // 2 x 2, buffer row 0 (the bottom) red, row 1 blue.
  const float pix[] = {1, 0, 0, 1, 1, 0, 0, 0.5f, 0, 0, 1, 1, 0, 0, 1, 0.25f};
  const std::string f = Name("rows");
  ASSERT_TRUE(t_EXR_IO<float>::SaveEXR(f.c_str(), 2, 2, pix, 4));
  const ExrPicture im = ReadExr(f);
  ASSERT_EQ(im.width, 2);
  ASSERT_EQ(im.height, 2);
  // The file's top row is buffer row 1, the blue one. The differing alphas, 1 and 0.25, show that
  // the order within a row is kept.
  ExpectPixel(im.pixels[0], 0, 0, 1, 1);
  ExpectPixel(im.pixels[1], 0, 0, 1, 0.25f);
  ExpectPixel(im.pixels[2], 1, 0, 0, 1);
  ExpectPixel(im.pixels[3], 1, 0, 0, 0.5f);
  EXPECT_EQ(im.compression, Imf::PIZ_COMPRESSION);
  EXPECT_EQ(im.lineOrder, Imf::INCREASING_Y);
  EXPECT_EQ(im.channels, Imf::WRITE_RGBA);
}

TEST_F(SaveEXRTest, ThreeAndOneChannelsGetAlphaOne) {
  // 3 x 2: pixel i of buffer row r holds values that name it.
  std::vector<float> rgb, grey;
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 3; ++i) {
      // Multiples of 0.125 survive the conversion to half unchanged: the last pixel, r = 1 and i =
      // 2, has base 0.625 and holds 0.625, 1.625, 2.625.
      const float base = 0.125f * (r * 3 + i);
      rgb.insert(rgb.end(), {base, base + 1, base + 2});
      grey.push_back(base);
    }
  const std::string f3 = Name("rgb");
  const std::string f1 = Name("grey");
  ASSERT_TRUE(t_EXR_IO<float>::SaveEXR(f3.c_str(), 3, 2, rgb.data(), 3));
  ASSERT_TRUE(t_EXR_IO<float>::SaveEXR(f1.c_str(), 3, 2, grey.data(), 1));
  const ExrPicture im3 = ReadExr(f3);
  const ExrPicture im1 = ReadExr(f1);
  for (int fileRow = 0; fileRow < 2; ++fileRow)
    for (int i = 0; i < 3; ++i) {
      // Turns the file row back into the buffer row: file row 0 holds buffer row 1, whose bases
      // start at 0.375.
      const float base = 0.125f * ((1 - fileRow) * 3 + i);
      ExpectPixel(im3.pixels[fileRow * 3 + i], base, base + 1, base + 2, 1);
      ExpectPixel(im1.pixels[fileRow * 3 + i], base, base, base, 1);
    }
}

TEST_F(SaveEXRTest, OtherChannelCountsThrowBeforeAnyFileExists) {
  const float pix[8] = {};
  for (int nC : {2, 0, 5, -1}) {
    // Adding 1 keeps a minus sign out of the name: -1 gives count0 and 5 gives count6.
    const std::string f = Name(("count" + std::to_string(nC + 1)).c_str());
    try {
      t_EXR_IO<float>::SaveEXR(f.c_str(), 2, 1, pix, nC);
      ADD_FAILURE() << "no error for nC " << nC;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unexpected case in EXR_IO.");
    }
    // Name removed any earlier file, so one found here could only come from the refused call.
    EXPECT_NE(access(f.c_str(), F_OK), 0) << f;
  }
}

TEST_F(SaveEXRTest, ValuesAreNotClampedAndOverflowToInfinity) {
  // The largest finite half is 65504, so 70000 and -1e6 become infinities of their own sign, in
  // alpha as well, while 2.5 and -0.5 are stored exactly.
  const float pix[] = {2.5f, -0.5f, 70000.0f, -1e6f};
  const std::string f = Name("range");
  ASSERT_TRUE(t_EXR_IO<float>::SaveEXR(f.c_str(), 1, 1, pix, 4));
  const ExrPicture im = ReadExr(f);
  EXPECT_EQ(float(im.pixels[0].r), 2.5f);
  EXPECT_EQ(float(im.pixels[0].g), -0.5f);
  EXPECT_TRUE(std::isinf(float(im.pixels[0].b)) && float(im.pixels[0].b) > 0);
  EXPECT_TRUE(std::isinf(float(im.pixels[0].a)) && float(im.pixels[0].a) < 0);
}

TEST_F(SaveEXRTest, AFileThatCannotBeCreatedThrowsTheLibrarysError) {
  const float pix[4] = {};
  // The path does not go through Name, as the missing folder means there is nothing to clean up.
  const std::string f = "/nonexistent-kalvo-dir/x.exr";
  try {
    t_EXR_IO<float>::SaveEXR(f.c_str(), 1, 1, pix, 4);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // The message has to contain the path, so that a user can tell which file failed.
    EXPECT_NE(std::string(e.what()).find(f), std::string::npos) << e.what();
  }
}

}  // namespace
