// PFMImage: pixel assignment, byte-order conversion, format choice, and the PFM and EXR files
// checked byte by byte and through independent readers (OpenEXR, ImageMagick).
#include <Magick++.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfStandardAttributes.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "ExrRead.h"
#include "PFMImage.h"
#include "TempWorkDir.h"

namespace {

// Writes small images whose every channel is known, then compares the files with bytes built by
// hand or with what an independent reader returns. The helpers give the expected side: one spells
// floats out as file bytes, the other exposes a float's bit pattern. Tests of pixels and storage
// come first, then PFM, then EXR. Those that write files use the TempWorkDir fixture, so relative
// names land in its folder.
std::string LittleEndian(std::initializer_list<float> values) {
  std::string out;
  for (float v : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    // Shifting takes the lowest byte first whatever the host's byte order: 1.0f, bits 0x3f800000,
    // becomes 00 00 80 3f.
    for (int k = 0; k < 4; ++k) out += static_cast<char>((bits >> (8 * k)) & 0xff);
  }
  return out;
}

// Needed where == is too weak: -0.0f == 0.0f holds, yet their bits are 0x80000000 and 0.
std::uint32_t Bits(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

}  // namespace

TEST(PFMImageTest, ConstructionGivesBlackImageAndZeroStatistics) {
  PFMImage im(3, 2);
  EXPECT_EQ(im.width, 3);
  EXPECT_EQ(im.height, 2);
  EXPECT_EQ(im._ID, "");
  EXPECT_EQ(im._MaxApproxPower, 0);
  EXPECT_EQ(im._AvgApproxPower, 0);
  EXPECT_EQ(im._TotalApproxPower, 0);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(im(i, j).r, 0);
      EXPECT_EQ(im(i, j).g, 0);
      EXPECT_EQ(im(i, j).b, 0);
    }
  // Row-major storage: (i, j) at i * width + j.
  EXPECT_EQ(&im(1, 2), im.pixels + 5);
  // A zero size is legal and allocates no pixels, while a negative side is refused by an
  // exception.
  EXPECT_EQ(PFMImage(0, 0).pixels, nullptr);
  EXPECT_THROW(PFMImage(-1, 4), std::invalid_argument);
}

TEST(PFMImageTest, AssignmentStoresAbsoluteValuesConstructionDoesNot) {
  PFMImage im(1, 1);
  // The call returns a reference, so this runs PFMPixel's assignment, which drops the sign of each
  // channel.
  im(0, 0) = PFMPixel(-0.5f, 0.25f, -2.0f);
  EXPECT_EQ(im(0, 0).r, 0.5f);
  EXPECT_EQ(im(0, 0).g, 0.25f);
  EXPECT_EQ(im(0, 0).b, 2.0f);

  PFMPixel p;
  // q is constructed from the result of the inner assignment. Its green of 1 shows that the result
  // is the stored pixel and not the right-hand side, which still holds -1.
  PFMPixel q = (p = PFMPixel(-0.0f, -1.0f, 3.0f));  // the result is the assigned pixel
  EXPECT_EQ(Bits(p.r), 0u) << "negative zero keeps no sign";
  EXPECT_EQ(q.g, 1.0f);

  // No assignment takes part here, so the signs survive.
  const PFMPixel signedCopy(PFMPixel(-1.0f, -2.0f, -3.0f));
  EXPECT_EQ(signedCopy.r, -1.0f);
}

TEST(PFMImageTest, CopiesAreDeep) {
  PFMImage a(2, 2);
  a(1, 1).r = -7.0f;  // written through the reference, so the sign stays
  PFMImage b(a);
  // c starts smaller than a, so the assignment has to replace both its size and its storage before
  // (1, 1) is a valid pixel.
  PFMImage c(1, 1);
  c = a;
  // Changing the source after both copies shows whether either still shares its pixels.
  a(1, 1).r = 1.0f;
  EXPECT_EQ(b(1, 1).r, -7.0f);
  EXPECT_EQ(c(1, 1).r, -7.0f);
  EXPECT_EQ(c.width, 2);
  EXPECT_NE(b.pixels, a.pixels);
}

TEST(PFMImageTest, BuildKeepsOrReversesTheBytes) {
  UFUnion u;
  // The bytes of 1.0f, most significant first. Build with false takes b[0] as the most significant
  // byte and gives 1.0f; with true it takes b[0] as the least significant and gives 0x0000803f.
  const unsigned char bigEndianOne[4] = {0x3f, 0x80, 0x00, 0x00};
  std::memcpy(u.b, bigEndianOne, 4);
  EXPECT_EQ(PFMImage::Build(false, u), 1.0f);
  EXPECT_EQ(Bits(PFMImage::Build(true, u)), 0x0000803fu);
}

TEST_F(TempWorkDir, PfmOfTwoByOneImageIsHeaderThenLittleEndianChannels) {
  PFMImage im(2, 1);
  im(0, 0) = PFMPixel(1, 2, 3);
  im(0, 1) = PFMPixel(4, 5, 6);
  testing::internal::CaptureStdout();
  const bool ok = im.Write("two.pfm", true);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing PFM File two.pfm ... \n");
  ASSERT_TRUE(ok);
  EXPECT_EQ(im._ID, "PF");
  // The header gives width before height, and the negative scale marks the raster as
  // little-endian. Two pixels of three floats follow, 24 bytes.
  EXPECT_EQ(ReadFile("two.pfm"), "PF\n2 1\n-1.000000\n" + LittleEndian({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(im(0, 1).b, 6.0f) << "writing leaves the image unchanged";
}

// The two rows differ, so their order in the file shows: row 1, the bottom one, comes first.
TEST_F(TempWorkDir, PfmRasterRunsFromBottomRowToTop) {
  PFMImage im(1, 2);
  im(0, 0) = PFMPixel(1, 1, 1);
  im(1, 0) = PFMPixel(2, 2, 2);
  ASSERT_TRUE(im.WritePFM("col.pfm"));
  EXPECT_EQ(ReadFile("col.pfm"), "PF\n1 2\n-1.000000\n" + LittleEndian({2, 2, 2, 1, 1, 1}));
}

TEST_F(TempWorkDir, PfmIsReadBackByImageMagickWithRowZeroAtTheTop) {
  // Fractions that 16 bits hold exactly, so the independent reader must reproduce them.
  PFMImage im(3, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) im(i, j) = PFMPixel((i * 3 + j) / 8.0f, 0.5f, j == 2 ? 1.0f : 0.0f);
  ASSERT_TRUE(im.WritePFM("grid.pfm"));
  Magick::Image back("grid.pfm");
  ASSERT_EQ(back.columns(), 3u);
  ASSERT_EQ(back.rows(), 2u);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      // Magick++ takes the column first, the reverse of im(i, j). The tolerance below is one step
      // of a 16-bit channel.
      const Magick::ColorRGB c = back.pixelColor(j, i);
      EXPECT_NEAR(c.red(), (i * 3 + j) / 8.0, 1.0 / 65535) << i << "," << j;
      EXPECT_NEAR(c.green(), 0.5, 1.0 / 65535);
      EXPECT_NEAR(c.blue(), j == 2 ? 1.0 : 0.0, 1.0 / 65535);
    }
}

TEST_F(TempWorkDir, WriteRefusesNamesWithoutLowerCasePfmOrExrEnding) {
  PFMImage im(1, 1);
  // The endings must match in case and stand at the very end. A bare "exr" or "pfm" is one
  // character too short.
  for (const char* name : {"a.PFM", "b.Exr", "exr", "pfm", "c.png", "d.pfm.txt", ""}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(im.Write(name, false)) << name;
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
    // An empty name denotes no file, so there is nothing to look for.
    if (*name) {
      EXPECT_FALSE(Exists(name)) << name;
    }
  }
  // A refused name leaves the format mark unset; a PFM write would have made it "PF".
  EXPECT_EQ(im._ID, "");
  // Four characters are enough: the name need not hold a dot.
  EXPECT_TRUE(im.Write("xpfm", false));
  EXPECT_EQ(ReadFile("xpfm").substr(0, 3), "PF\n");
  EXPECT_TRUE(im.Write("xexr", false));
  EXPECT_EQ(ReadExr("xexr").width, 1);
}

TEST_F(TempWorkDir, PfmWriteFailuresGiveFalse) {
  PFMImage im(4, 4);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(im.WritePFM("no/such/folder/x.pfm"));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no message when the file cannot open";

  // A device that takes no data: the failure shows once the buffer is flushed, and the device
  // itself is not removed.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(im.WritePFM("/dev/full"));
  std::fflush(stdout);
  // Ends the capture and drops the text, since here the file does open and a progress message is
  // allowed.
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Exists("/dev/full"));
}

// Row 0 red, row 1 blue: Invert false puts blue in the first scan line, Invert true red.
TEST_F(TempWorkDir, ExrScanLineOrderFollowsInvert) {
  PFMImage im(3, 2);
  for (int j = 0; j < 3; ++j) {
    im(0, j) = PFMPixel(1, 0, 0);
    im(1, j) = PFMPixel(0, 0, 1);
  }
  ASSERT_TRUE(im.Write("inv.exr", true));
  ASSERT_TRUE(im.Write("up.exr", false));
  const ExrPicture inv = ReadExr("inv.exr"), up = ReadExr("up.exr");
  // The sizes are asserted before At() is used, because it indexes the pixels without a range
  // check.
  for (const ExrPicture* p : {&inv, &up}) {
    ASSERT_EQ(p->width, 3);
    ASSERT_EQ(p->height, 2);
  }
  for (int j = 0; j < 3; ++j) {
    // Each entry pairs a pixel read back with its expected red and blue; green is 0 and alpha 1 in
    // all four.
    const struct {
      const Imf::Rgba& px;
      float r, b;
    } cases[] = {
        {inv.At(0, j), 1, 0}, {inv.At(1, j), 0, 1}, {up.At(0, j), 0, 1}, {up.At(1, j), 1, 0}};
    for (const auto& c : cases) {
      EXPECT_EQ(float(c.px.r), c.r) << "column " << j;
      EXPECT_EQ(float(c.px.g), 0.0f);
      EXPECT_EQ(float(c.px.b), c.b) << "column " << j;
      EXPECT_EQ(float(c.px.a), 1.0f);
    }
  }
}

TEST_F(TempWorkDir, ExrHeaderAndHalfConversion) {
  PFMImage im(3, 1);
  // One value per kind of conversion: 0.1 must be rounded, 70000 lies above the largest finite
  // half (65504) and becomes infinity, and 1e-8 lies below the smallest positive half and becomes
  // 0.
  im(0, 0) = PFMPixel(0.1f, 70000.0f, 1e-8f);
  ASSERT_TRUE(im.WriteEXR("h.exr", true));
  Imf::RgbaInputFile file("h.exr");
  const Imf::Header& h = file.header();
  EXPECT_EQ(h.compression(), Imf::PIZ_COMPRESSION);
  EXPECT_EQ(h.lineOrder(), Imf::INCREASING_Y);
  EXPECT_EQ(h.pixelAspectRatio(), 1.0f);
  EXPECT_EQ(h.screenWindowCenter(), Imath::V2f(0, 0));
  EXPECT_EQ(h.screenWindowWidth(), 1.0f);
  EXPECT_EQ(file.channels(), Imf::WRITE_RGBA);
  const ExrPicture p = ReadExr("h.exr");
  // Comparing bits demands exactly the result of half's own conversion, with no tolerance.
  EXPECT_EQ(p.At(0, 0).r.bits(), half(0.1f).bits());
  EXPECT_EQ(p.At(0, 0).g.bits(), half(70000.0f).bits());
  EXPECT_EQ(p.At(0, 0).b.bits(), half(1e-8f).bits());
}

TEST_F(TempWorkDir, ExrFailureGoesToStandardErrorAsFalse) {
  PFMImage im(2, 2);
  testing::internal::CaptureStderr();
  // The parent folder does not exist, so the file cannot be created. The failure must come back as
  // false, with a line on standard error that names the path.
  EXPECT_FALSE(im.WriteEXR("no/such/folder/x.exr", false));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no/such/folder/x.exr"), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
}
