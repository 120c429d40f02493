// Picture export: quantization (clamping, nearest level, upright rows, clip counts), files of
// every format read back with ImageMagick and OpenEXR, what the files say the values are, and
// failures that leave no file behind.
#include <Magick++.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExrRead.h"
#include "ImageExport.h"
#include "TempFolder.h"

namespace {

// A w x h RGBA buffer in display order (bottom row first) with values across and beyond [0, 1].
std::vector<float> Buffer(int w, int h) {
  std::vector<float> pix(4 * static_cast<std::size_t>(w) * h);
  for (std::size_t p = 0; p < pix.size() / 4; ++p) {
    pix[4 * p + 0] = static_cast<float>(p) / static_cast<float>(w * h - 1);
    pix[4 * p + 1] = 0.5f + 0.7f * std::sin(static_cast<float>(p));  // some above 1, below 0
    pix[4 * p + 2] = static_cast<float>((p * 7919) % 65536) / 65535.0f;
    pix[4 * p + 3] = 1.0f;
  }
  return pix;
}

// The plain reference: sample (row r from the top, column c, channel ch) as a level.
unsigned Expected(const std::vector<float>& pix, int w, int h, int r, int c, int ch, int depth) {
  const float v = pix[4 * ((h - 1 - r) * w + c) + ch];
  const double clamped = std::min(1.0, std::max(0.0, static_cast<double>(v)));
  return static_cast<unsigned>(std::lround(clamped * (depth == 16 ? 65535 : 255)));
}

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's samples on the 16-bit scale, top row first.
std::vector<std::uint16_t> ReadBack(const std::string& name, Magick::Image& img) {
  img.read(name);
  std::vector<std::uint16_t> s(3 * img.columns() * img.rows());
  img.write(0, 0, img.columns(), img.rows(), "RGB", Magick::ShortPixel, s.data());
  return s;
}

TEST(Quantize, ClampsRoundsToTheNearestLevelAndTurnsTheBufferUpright) {
  const int w = 2, h = 2;
  // Bottom row first: the bottom row holds the edge values, the top row the rounding cases.
  std::vector<float> pix = {
      -0.25f,     0.0f,        1.0f,         1, 1.5f, 0.0f, 0.0f, 1,  // bottom row
      0.5f / 255, 0.49f / 255, 254.6f / 255, 1, 0.2f, 0.4f, 0.6f, 1};
  const QuantizedPicture q8 = Quantize(w, h, pix.data(), 8);
  EXPECT_EQ(std::vector<std::uint16_t>(q8.samples.begin(), q8.samples.end()),
            (std::vector<std::uint16_t>{257 * 1, 0, 257 * 255, 257 * 51, 257 * 102, 257 * 153, 0, 0,
                                        257 * 255, 257 * 255, 0, 0}));
  EXPECT_EQ(q8.clipped.white, 1u);
  EXPECT_EQ(q8.clipped.black, 1u);
  const QuantizedPicture q16 = Quantize(w, h, pix.data(), 16);
  EXPECT_EQ(q16.samples[3], 13107);  // 0.2 * 65535 = 13107.0
  EXPECT_EQ(q16.samples[6], 0);
  EXPECT_EQ(q16.samples[11], 0);
  EXPECT_EQ(q16.samples[9], 65535);
}

TEST(Quantize, TheSameSamplesOnAnyNumberOfThreads) {
  const int w = 37, h = 23;
  const std::vector<float> pix = Buffer(w, h);
  const QuantizedPicture one = Quantize(w, h, pix.data(), 16, 1);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_EQ(one.samples[3 * (r * w + c) + ch], Expected(pix, w, h, r, c, ch, 16));
  for (unsigned t : {2u, 3u, 8u, 64u}) {
    const QuantizedPicture q = Quantize(w, h, pix.data(), 16, t);
    EXPECT_EQ(q.samples, one.samples) << t;
    EXPECT_EQ(q.clipped.white, one.clipped.white);
    EXPECT_EQ(q.clipped.black, one.clipped.black);
  }
  EXPECT_GT(one.clipped.white, 0u);
  EXPECT_GT(one.clipped.black, 0u);
}

struct FormatCase {
  const char* name;
  ImageFormat format;
  int depth;
  bool linear;
  const char* magick;
};

TEST(ExportImage, EveryFormatReadsBackAsTheQuantizedValues) {
  TempFolder dir;
  const int w = 31, h = 17;
  const std::vector<float> pix = Buffer(w, h);
  const FormatCase cases[] = {
      {"a.png", ImageFormat::Png, 8, false, "PNG"},
      {"a16.png", ImageFormat::Png, 16, false, "PNG"},
      {"a.tif", ImageFormat::Tiff, 8, false, "TIFF"},
      {"a16.tiff", ImageFormat::Tiff, 16, false, "TIFF"},
      {"linear.tif", ImageFormat::Tiff, 16, true, "TIFF"},
      {"a.jpg", ImageFormat::Jpeg, 8, false, "JPEG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportOptions o;
    o.format = c.format;
    o.depth = c.depth;
    o.linear = c.linear;
    o.quality = 100;
    const std::string file = dir.File(c.name);
    const ClipCounts clipped = ExportImage(file, w, h, pix.data(), o, 3);
    EXPECT_EQ(clipped.white, Quantize(w, h, pix.data(), 8).clipped.white);
    Magick::Image img;
    const std::vector<std::uint16_t> s = ReadBack(file, img);
    EXPECT_EQ(img.magick(), c.magick);
    ASSERT_EQ(img.columns(), static_cast<std::size_t>(w));
    ASSERT_EQ(img.rows(), static_cast<std::size_t>(h));
    EXPECT_EQ(img.depth(), static_cast<std::size_t>(c.depth));
    // PNG keeps the gamma in its gAMA chunk; every format keeps the comment.
    if (c.format == ImageFormat::Png) {
      EXPECT_NEAR(img.gamma(), 1.0 / 2.2, 1e-5);
    }
    EXPECT_EQ(img.comment(), c.linear ? "Kalvo recomposition: linear values (gamma 1)"
                                      : "Kalvo recomposition: gamma-encoded values (gamma 1/2.2)");
    int worst = 0;
    bool all257 = true;
    for (int r = 0; r < h; ++r)
      for (int col = 0; col < w; ++col)
        for (int ch = 0; ch < 3; ++ch) {
          const unsigned got = s[3 * (r * w + col) + ch];
          const unsigned want = Expected(pix, w, h, r, col, ch, c.depth);
          all257 = all257 && got % 257 == 0;
          if (c.format == ImageFormat::Jpeg) {
            worst = std::max(worst, std::abs(int(got / 257) - int(want)));
          } else {
            ASSERT_EQ(got, c.depth == 16 ? want : 257 * want) << r << " " << col << " " << ch;
          }
        }
    // 16-bit files hold more than 8-bit levels stretched; JPEG is lossy, but close at 100.
    EXPECT_EQ(all257, c.depth == 8);
    if (c.format == ImageFormat::Jpeg) {
      EXPECT_LE(worst, 24);
    }
  }
}

// A recomposition with every gain at 1 gives back an 8-bit photo's own levels, which on the
// 16-bit scale are all multiples of 257: the file asked for still holds 16 bits per sample.
TEST(ExportImage, SixteenBitsAreKeptWhenEveryLevelIsAnEightBitOne) {
  TempFolder dir;
  const int w = 5, h = 3;
  std::vector<float> pix(4 * w * h);
  for (std::size_t p = 0; p < pix.size() / 4; ++p) {
    for (int ch = 0; ch < 3; ++ch)
      pix[4 * p + ch] = static_cast<float>((p * 37 + ch * 101) % 256) / 255.0f;
    pix[4 * p + 3] = 1.0f;
  }
  for (const auto& [name, format] :
       {std::pair{"levels.png", ImageFormat::Png}, std::pair{"levels.tif", ImageFormat::Tiff}}) {
    SCOPED_TRACE(name);
    ExportOptions o;
    o.format = format;
    o.depth = 16;
    const std::string file = dir.File(name);
    ExportImage(file, w, h, pix.data(), o);
    Magick::Image img;
    const std::vector<std::uint16_t> s = ReadBack(file, img);
    EXPECT_EQ(img.depth(), 16u);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_EQ(s[3 * (r * w + c) + ch], Expected(pix, w, h, r, c, ch, 16));
  }
  // The PNG header's own bit depth (IHDR, byte 24), which every reader goes by.
  EXPECT_EQ(Slurp(dir.File("levels.png")).at(24), 16);
}

// An EXR holds the buffer's values as they are (linear, not clamped), upright, and says what
// they are: the sRGB primaries and white point, and the picture's own fields as attributes.
TEST(ExportImage, AnExrHoldsTheValuesAsTheyAreWithSRGBChromaticities) {
  TempFolder dir;
  const int w = 9, h = 4;
  const std::vector<float> pix = Buffer(w, h);
  ExportOptions o;
  o.format = ImageFormat::Exr;
  const ClipCounts c = ExportImage(dir.File("e.exr"), w, h, pix.data(), o);
  EXPECT_GT(c.white, 0u);  // counted, but stored as they are:
  const ExrPicture p = ReadExr(dir.File("e.exr"));
  for (int r = 0; r < h; ++r)
    for (int j = 0; j < w; ++j) {
      const float* b = &pix[4 * ((h - 1 - r) * w + j)];
      ASSERT_EQ(p.At(r, j).r.bits(), half(b[0]).bits());
      ASSERT_EQ(p.At(r, j).g.bits(), half(b[1]).bits());
      ASSERT_EQ(p.At(r, j).b.bits(), half(b[2]).bits());
    }
  EXPECT_EQ(p.compression, Imf::PIZ_COMPRESSION);
  const Imf::RgbaInputFile file(dir.File("e.exr").c_str());
  ASSERT_TRUE(Imf::hasChromaticities(file.header()));
  const Imf::Chromaticities got = Imf::chromaticities(file.header());
  EXPECT_NEAR(got.red.x, 0.64f, 1e-6);
  EXPECT_NEAR(got.green.y, 0.60f, 1e-6);
  EXPECT_NEAR(got.blue.x, 0.15f, 1e-6);
  EXPECT_NEAR(got.white.x, 0.3127f, 1e-6);
  EXPECT_NEAR(got.white.y, 0.3290f, 1e-6);
  const auto* software =
      file.header().findTypedAttribute<Imf::StringAttribute>("Exif.Image.Software");
  ASSERT_NE(software, nullptr);
  EXPECT_EQ(software->value(), KalvoSoftware());
}

// What the files say their colours are: an sRGB ICC profile (linear sRGB for linear values),
// also in a picture smaller than the profile; the same bytes on every run.
TEST(ExportImage, FilesSayTheirColoursAreSRGB) {
  TempFolder dir;
  const struct {
    const char* name;
    ImageFormat format;
    int w, h;
    bool linear;
    const char* profile;  // the embedded profile's description
  } cases[] = {
      {"big.png", ImageFormat::Png, 31, 17, false, "sRGB IEC61966-2.1"},
      {"tiny.png", ImageFormat::Png, 3, 2, false, "sRGB IEC61966-2.1"},
      {"tiny.jpg", ImageFormat::Jpeg, 3, 2, false, "sRGB IEC61966-2.1"},
      {"a.tif", ImageFormat::Tiff, 31, 17, false, "sRGB IEC61966-2.1"},
      {"linear.tif", ImageFormat::Tiff, 31, 17, true, "sRGB IEC61966-2.1, linear"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportOptions o;
    o.format = c.format;
    o.linear = c.linear;
    const std::vector<float> pix = Buffer(c.w, c.h);
    ExportImage(dir.File(c.name), c.w, c.h, pix.data(), o);
    const std::string bytes = Slurp(dir.File(c.name));
    Magick::Image img(dir.File(c.name));
    EXPECT_EQ(img.attribute("icc:description"), c.profile);
    ExportImage(dir.File(std::string("again-") + c.name), c.w, c.h, pix.data(), o);
    EXPECT_EQ(Slurp(dir.File(std::string("again-") + c.name)), bytes);
  }
}

TEST(ExportImage, RefusedOptionsAndFailedWritesLeaveNoFile) {
  TempFolder dir;
  const std::vector<float> pix = Buffer(3, 2);
  const struct {
    ImageFormat format;
    int depth, quality;
    bool linear;
    std::string file, message;
  } cases[] = {
      {ImageFormat::Png, 12, 92, false, "a.png", "depth 12: must be 8 or 16"},
      {ImageFormat::Jpeg, 8, 0, false, "a.jpg", "quality 0: must be 1 to 100"},
      {ImageFormat::Png, 8, 92, true, "a.png",
       "linear values are written to EXR and TIFF files only, not PNG"},
      {ImageFormat::Jpeg, 8, 92, true, "a.jpg",
       "linear values are written to EXR and TIFF files only, not JPEG"},
      {ImageFormat::Png, 8, 92, false, "none/a.png",
       "cannot write " + dir.File("none/a.png") + ": No such file or directory"},
      {ImageFormat::Exr, 8, 92, false, "none/a.exr",
       "cannot write " + dir.File("none/a.exr") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    ExportOptions o;
    o.format = c.format;
    o.depth = c.depth;
    o.quality = c.quality;
    o.linear = c.linear;
    try {
      ExportImage(dir.File(c.file), 3, 2, pix.data(), o);
      ADD_FAILURE() << c.file << " written";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  // A folder that cannot take files: nothing left, also no temporary file.
  std::filesystem::create_directory(dir.File("ro"));
  std::filesystem::permissions(
      dir.File("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // (Root may write there anyway.)
  if (::access(dir.File("ro").c_str(), W_OK) != 0) {
    EXPECT_THROW(ExportImage(dir.File("ro/a.png"), 3, 2, pix.data(), ExportOptions()),
                 std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("ro")));
  }
}

TEST(ExportImage, FormatsComeFromTheExtension) {
  ImageFormat f;
  const struct {
    const char* name;
    bool known;
    ImageFormat format;
  } cases[] = {{"a.png", true, ImageFormat::Png},    {"A.PNG", true, ImageFormat::Png},
               {"x/b.tif", true, ImageFormat::Tiff}, {"b.TIFF", true, ImageFormat::Tiff},
               {"c.jpg", true, ImageFormat::Jpeg},   {"c.jpeg", true, ImageFormat::Jpeg},
               {"d.exr", true, ImageFormat::Exr},    {"e.gif", false, ImageFormat::Png},
               {"png", false, ImageFormat::Png},     {"dir.png/file", false, ImageFormat::Png},
               {"f.", false, ImageFormat::Png}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatOfName(c.name, f), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(f, c.format) << c.name;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Magick::InitializeMagick(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
