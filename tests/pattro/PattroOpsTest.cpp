// Pattro's operations run in a temporary working folder on pictures made with Magick++, their
// outputs read back with Magick++ and OpenEXR.
#include <Imath/half.h>
#include <Magick++.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "ExrRead.h"
#include "PattroOps.h"
#include "PictureIO.h"
#include "TempWorkDir.h"

using MagickCore::Quantum;

namespace {

// Runs each operation in a temporary folder on a picture whose pixels are known, then compares the
// files it leaves with values computed here from the formula. Input pictures are drawn by a
// function of the coordinates or taken from ImageMagick's built-in ones. Results come back as raw
// quanta for PNG and as half floats for EXR, so most comparisons are exact. The operations are
// called as plain functions with an argument count that includes the program name, so it is one
// more than the length of the list beside it. Failures are checked by status, message and the
// absence of output files.
struct Rgb16 {
  Quantum r, g, b;
};

// A W x H 16-bit PNG whose pixel (x, y) is f(x, y).
void MakePicture(const std::string& name, std::size_t W, std::size_t H,
                 const std::function<Rgb16(std::size_t, std::size_t)>& f) {
  Magick::Image im(Magick::Geometry(W, H), Magick::ColorRGB(1, 1, 1));
  // Sixteen bits keep a quantum such as 32768 exact in the file; eight bits would round it.
  im.depth(16);
  // Magick++ images share their data by reference count, so the image must own its pixels before
  // they are written directly.
  im.modifyImage();
  Magick::PixelPacket* p = im.getPixels(0, 0, W, H);
  for (std::size_t y = 0; y < H; ++y)
    for (std::size_t x = 0; x < W; ++x) {
      const Rgb16 c = f(x, y);
      p[y * W + x].red = c.r;
      p[y * W + x].green = c.g;
      p[y * W + x].blue = c.b;
    }
  // Hands the edited pixels back to the image; without it the write need not include them.
  im.syncPixels();
  im.write(name);
}

// Pixels are stored row by row and addressed as (x, y), column first, unlike ExrPicture::At, which
// takes the scan line first.
struct Picture {
  std::size_t W = 0, H = 0;
  std::vector<Magick::PixelPacket> px;
  const Magick::PixelPacket& At(std::size_t x, std::size_t y) const { return px[y * W + x]; }
};

Picture ReadPicture(const std::string& name) {
  Magick::Image im(name);
  Picture p;
  p.W = im.columns();
  p.H = im.rows();
  // The pointer refers to memory of im, which ends with this function, so the pixels are copied
  // out.
  const Magick::PixelPacket* q = im.getConstPixels(0, 0, p.W, p.H);
  p.px.assign(q, q + p.W * p.H);
  return p;
}

// The reference luminance sum of one pixel, straight from the definition.
double RowSum(const Magick::PixelPacket& p) {
  // The three channels are added, not averaged, so white gives 3 and sums above 1 are ordinary.
  // The divisor presumes 16-bit quanta.
  return std::pow(p.red / 65535.0, 2.2) + std::pow(p.green / 65535.0, 2.2) +
         std::pow(p.blue / 65535.0, 2.2);
}

// A default stream prints six significant digits, which is the form of one line of the dump.
std::string Formatted(double s) {
  std::ostringstream os;
  os << s << '\n';
  return os.str();
}

// Every pixel of column x is the grey quantum q.
void ExpectColumnGrey(const Picture& p, std::size_t x, Quantum q) {
  // A failed ASSERT leaves only this helper, so each column reports its first wrong pixel and the
  // calling test goes on.
  for (std::size_t y = 0; y < p.H; ++y) {
    const Magick::PixelPacket& c = p.At(x, y);
    ASSERT_TRUE(c.red == q && c.green == q && c.blue == q)
        << "column " << x << " row " << y << ": " << c.red << " " << c.green << " " << c.blue
        << ", expected " << q;
  }
}

}  // namespace

TEST(PictureIOTest, FractionToQuantumTruncatesAndSaturates) {
  // 0.5 * 65535 is 32767.5 and is cut to 32767, not rounded up. Values above 1 do occur: a white
  // pixel sums to 3, and its encoded grey is 3^(1/2.2), about 1.65. NaN becomes black.
  const struct {
    double v;
    Quantum q;
  } cases[] = {{-0.5, 0},     {0, 0},     {std::nan(""), 0}, {0.5, 32767},
               {0.75, 49151}, {1, 65535}, {1.6483, 65535},   {1e300, 65535}};
  for (const auto& c : cases) EXPECT_EQ(FractionToQuantum(c.v), c.q) << c.v;
  EXPECT_EQ(QuantumToFraction(65535), 1.0);
  EXPECT_EQ(QuantumToFraction(0), 0.0);
}

// Adds nothing to TempWorkDir; it only gives these tests a suite name of their own.
class PattroOpsTest : public TempWorkDir {};

// Rows 0 black, 1 grey 0.5, 2 white: only row 1 may reach the outputs.
TEST_F(PattroOpsTest, RowPickCopyFourByThreeExample) {
  MakePicture("in.png", 4, 3, [](std::size_t, std::size_t y) {
    // The three rows differ, so a wrong row index would change both the dump and the stripes.
    const Quantum q = y == 0 ? 0 : y == 1 ? 32768 : 65535;
    return Rgb16{q, q, q};
  });
  EXPECT_EQ(RowPickCopy(5, {"word", "in.png", "1", "out.png"}), 0);

  // Each channel gives about 0.218, and the three together about 0.653.
  const double s = 3 * std::pow(32768 / 65535.0, 2.2);
  EXPECT_NEAR(s, 0.65, 0.005);
  EXPECT_EQ(ReadFile("output/dumprow.txt"),
            Formatted(s) + Formatted(s) + Formatted(s) + Formatted(s));

  // Encoding the sum gives about 0.82, visibly brighter than the input's 0.5; an average of the
  // channels would have given 0.5 back.
  const double v = std::pow(s, 1 / 2.2);
  EXPECT_NEAR(v, 0.82, 0.005);
  const Picture out = ReadPicture("out.png");
  ASSERT_EQ(out.W, 4u);
  ASSERT_EQ(out.H, 3u);
  for (std::size_t x = 0; x < 4; ++x) ExpectColumnGrey(out, x, FractionToQuantum(v));
}

// A real photograph: the dump holds each pixel's sum to six significant digits and each column
// of the stripes repeats its gamma-encoded grey; sums above 1 (the white background) are white.
TEST_F(PattroOpsTest, RowPickCopyOfRealPhotoRow) {
  Magick::Image("logo:").write("logo.png");
  const Picture in = ReadPicture("logo.png");
  // The row index 300 and the loops below rely on the size of the built-in picture, 640 x 480.
  ASSERT_EQ(in.W, 640u);
  const std::size_t y = 300;
  EXPECT_EQ(RowPickCopy(5, {"word", "logo.png", std::to_string(y), "stripes.png"}), 0);

  std::string dump;
  for (std::size_t x = 0; x < in.W; ++x) dump += Formatted(RowSum(in.At(x, y)));
  EXPECT_EQ(ReadFile("output/dumprow.txt"), dump);

  const Picture out = ReadPicture("stripes.png");
  ASSERT_EQ(out.W, 640u);
  ASSERT_EQ(out.H, 480u);
  int above1 = 0, dark = 0;
  for (std::size_t x = 0; x < in.W; ++x) {
    const double s = RowSum(in.At(x, y));
    // Counts the pixels on each side, so that the test fails if the chosen row has no saturated or
    // no dark pixels to exercise.
    above1 += s > 1;
    dark += s < 0.3;
    ExpectColumnGrey(out, x, FractionToQuantum(std::pow(s, 1 / 2.2)));
    // States white as a plain number, so saturation is also checked without relying on
    // FractionToQuantum.
    if (s > 1) ExpectColumnGrey(out, x, 65535);
  }
  EXPECT_GT(above1, 0) << "the row should cross the white background";
  EXPECT_GT(dark, 0) << "the row should cross dark parts of the picture";
}

TEST_F(PattroOpsTest, RowPickCopyTakesNamesWithSpacesWhole) {
  MakePicture("my photo.png", 3, 2, [](std::size_t x, std::size_t) {
    return Rgb16{Quantum(x * 20000), 0, 0};
  });
  // A name split at its space would name no existing input, and the output is looked up under its
  // whole name too.
  EXPECT_EQ(RowPickCopy(5, {"a word", "my photo.png", "1", "my stripes.png"}), 0);
  EXPECT_EQ(ReadPicture("my stripes.png").W, 3u);
}

// Only a word and an input: the empty output name makes the write fail, and the dump of row 0
// goes with the failed run.
TEST_F(PattroOpsTest, RowPickCopyWithoutRowAndOutputFailsToWriteAndLeavesNoDump) {
  MakePicture("in.png", 2, 2, [](std::size_t, std::size_t y) {
    const Quantum q = y == 0 ? 65535 : 0;
    return Rgb16{q, q, q};
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(RowPickCopy(3, {"word", "in.png"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot write the picture \"\": no output name was given.\n");
  EXPECT_FALSE(Exists("output/dumprow.txt"));
}

TEST_F(PattroOpsTest, RowPickCopyNamesTheOutputAndTheReasonWhenItCannotBeWritten) {
  MakePicture("in.png", 2, 2, [](std::size_t, std::size_t) { return Rgb16{0, 0, 0}; });
  // Input and row are valid in each case, so the output name alone causes the failure. The three
  // names fail for different reasons: the folder, the extension and the lack of one.
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"missing/out.png", "the folder \"missing\" does not exist"},
      {"out.xyz", "no picture format is known for the extension \".xyz\""},
      {"out", "the name has no extension to choose a picture format by"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(RowPickCopy(5, {"word", "in.png", "0", c.name}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("Cannot write the picture \"") + c.name + "\": " + c.reason + ".\n");
    EXPECT_FALSE(Exists(c.name)) << c.name;
    EXPECT_FALSE(Exists("output/dumprow.txt")) << c.name;
  }
}

// A picture in CMYK or CIELab gives the sums of the RGB picture it was made from (up to the
// rounding of its 8-bit channels), not sums of C, M, Y or of L, a, b; an RGB picture keeps its
// exact values.
TEST_F(PattroOpsTest, RowPickCopyBringsEveryPictureToRGB) {
  Magick::Image rose("rose:");
  rose.write("rose.png");
  Magick::Image cmyk(rose), lab(rose), grey(rose);
  cmyk.colorSpace(Magick::CMYKColorspace);
  cmyk.write("rose-cmyk.tif");
  lab.colorSpace(Magick::LabColorspace);
  lab.write("rose-lab.tif");
  // Makes sure the files really come back as CMYK and CIELab. If the library had returned RGB, the
  // comparison below would pass without any conversion by the operation.
  ASSERT_EQ(Magick::Image("rose-cmyk.tif").colorSpace(), Magick::CMYKColorspace);
  ASSERT_EQ(Magick::Image("rose-lab.tif").colorSpace(), Magick::LabColorspace);

  // Runs the operation on row 23 and parses the dump into numbers. It uses EXPECT because a failed
  // ASSERT cannot return from a function that yields a value.
  const auto dump = [&](const char* name) {
    EXPECT_EQ(RowPickCopy(5, {"w", name, "23", "out.png"}), 0) << name;
    std::istringstream in(ReadFile("output/dumprow.txt"));
    std::vector<double> v;
    for (double s; in >> s;) v.push_back(s);
    return v;
  };
  const std::vector<double> reference = dump("rose.png");
  ASSERT_EQ(reference.size(), 70u);
  const Picture rgb = ReadPicture("rose.png");
  // The expected sum takes the same trip through six-digit text, which makes exact equality
  // possible.
  for (std::size_t x = 0; x < 70; ++x)
    EXPECT_EQ(reference[x], std::stod(Formatted(RowSum(rgb.At(x, 23)))));
  for (const char* name : {"rose-cmyk.tif", "rose-lab.tif"}) {
    const std::vector<double> v = dump(name);
    ASSERT_EQ(v.size(), 70u);
    // The tolerance grows with the sum, from 0.02 at black to 0.08 at white, where the sum is 3.
    for (std::size_t x = 0; x < 70; ++x)
      EXPECT_NEAR(v[x], reference[x], 0.02 * (1 + reference[x])) << name << " column " << x;
  }
}

TEST_F(PattroOpsTest, RowPickCopyRefusesRowsOutsideThePicture) {
  MakePicture("in.png", 4, 3, [](std::size_t, std::size_t) { return Rgb16{1, 2, 3}; });
  // Just below the first row, just past the last one (height 3 ends at row 2), and the largest
  // 32-bit int.
  for (const char* row : {"-1", "3", "2147483647"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(RowPickCopy(5, {"word", "in.png", row, "out.png"}), 1) << row;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("Row index ") + row +
                  " is outside the picture \"in.png\" of height 3 (rows 0 to 2).\n");
  }
  testing::internal::CaptureStderr();
  // Refused while the number is read, before any comparison with the height, hence the different
  // message.
  EXPECT_EQ(RowPickCopy(5, {"word", "in.png", "1.5", "out.png"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The row index \"1.5\" is not a whole number.\n");
  EXPECT_FALSE(Exists("out.png"));
  EXPECT_FALSE(Exists("output/dumprow.txt"));
}

TEST_F(PattroOpsTest, UnusableInputsGiveErrorLoadingAndWriteNothing) {
  // Opening and closing the stream leaves a file of zero bytes.
  std::ofstream("empty.png").close();
  std::ofstream("text.png") << "not a picture\n";
  std::filesystem::create_directory("folder.png");
  for (const char* name : {"missing.png", "empty.png", "text.png", "folder.png", ""}) {
    for (auto op : {&RowPickCopy, &Pattro3}) {
      testing::internal::CaptureStdout();
      // RowPickCopy takes a row before the output name and Pattro3 does not, so their lists and
      // counts differ.
      const int status =
          op == &RowPickCopy ? op(5, {"w", name, "0", "out.png"}) : op(4, {"w", name, "out.png"});
      EXPECT_EQ(status, 1) << name;
      // This message goes to standard output, whereas the refusals of rows and output names go to
      // standard error.
      EXPECT_EQ(testing::internal::GetCapturedStdout(),
                std::string("Error loading ") + name + "\n");
    }
  }
  EXPECT_FALSE(Exists("out.png"));
  EXPECT_FALSE(Exists("output/dumprow.txt"));
}

TEST_F(PattroOpsTest, RowPickCopyGoesOnWithoutTheDumpFolder) {
  // Without the folder the dump cannot be opened, while out.png, written beside it, still can. A
  // lost dump therefore does not change the status.
  std::filesystem::remove("output");
  MakePicture("in.png", 2, 1, [](std::size_t, std::size_t) { return Rgb16{0, 0, 0}; });
  testing::internal::CaptureStderr();
  EXPECT_EQ(RowPickCopy(5, {"word", "in.png", "0", "out.png"}), 0);
  // Said, not silent: the file it names, the reason, and what to do.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot write the row dump \"output/dumprow.txt\": No such file or directory; the "
            "picture is made without it (run Pattro in a folder that holds output/).\n");
  EXPECT_TRUE(Exists("out.png"));
}

// Reads "Im1.exr" and checks scan line r (image row H - 1 - r) against f(i, j) in half.
static void ExpectIm1(int W, int H, const std::function<double(int, int)>& f) {
  const ExrPicture p = ReadExr("Im1.exr");
  ASSERT_EQ(p.width, W);
  ASSERT_EQ(p.height, H);
  for (int r = 0; r < H; ++r)
    for (int j = 0; j < W; ++j) {
      const int i = H - 1 - r;
      // Follows the path of a stored pixel: narrowed to float, stripped of its sign as pixel
      // assignment does, then rounded to half. Rounding from double to half in one step could
      // differ in the last bit, and the comparison is by bits.
      const half want(std::fabs(static_cast<float>(f(i, j))));
      const Imf::Rgba& px = p.At(r, j);
      ASSERT_TRUE(px.r.bits() == want.bits() && px.g.bits() == want.bits() &&
                  px.b.bits() == want.bits())
          << "row " << i << " column " << j << ": " << float(px.r) << ", expected " << float(want);
      ASSERT_EQ(float(px.a), 1.0f);
    }
}

TEST_F(PattroOpsTest, Pattro1WithOnlyCGivesAVerticalRamp) {
  // After the size come A, B, C and D. Only C is nonzero, and it multiplies the row index, so the
  // rows hold 0, 1, 2 and 3.
  EXPECT_EQ(Pattro1(8, {"w", "5", "4", "0", "0", "1", "0"}), 0);
  ExpectIm1(5, 4, [](int i, int) { return i; });
  // A falling ramp is stored by magnitude.
  EXPECT_EQ(Pattro1(8, {"w", "3", "6", "0", "0", "-2", "0"}), 0);
  ExpectIm1(3, 6, [](int i, int) { return 2 * i; });
}

TEST_F(PattroOpsTest, Pattro1DefaultsDrawRampWithInterference) {
  const int W = 40, H = 30;
  EXPECT_EQ(Pattro1(4, {"w", "40", "30"}), 0);
  // The defaults put 10 waves over the height and 20 over the width. The short value of 2 pi is
  // part of the formula and is used here as well.
  const double wy = 10 * 6.28318 / H, wx = 20 * 6.28318 / W;
  ExpectIm1(W, H, [&](int i, int j) {
    return 1.0 * j + (std::sin(i * wy) * std::cos(j * wx) +
                      std::sin(i * std::cos(j * wx / 2) * wy / 4) + 1.0 * i);
  });
}

TEST_F(PattroOpsTest, Pattro2DrawsBPeriodsOfOnePlusSine) {
  // A, C and D are given values that would show if they were used; the expected picture depends on
  // B = 20 alone.
  EXPECT_EQ(Pattro2(8, {"w", "100", "10", "7", "20", "1", "9"}), 0);
  ExpectIm1(100, 10, [](int, int j) { return 1 + std::sin(j * (20 * 6.28318 / 100)); });
  const ExrPicture p = ReadExr("Im1.exr");
  // Both start outside the range 0 to 2 of the pattern, so the first pixel replaces them.
  float lo = 3, hi = -1;
  for (const Imf::Rgba& px : p.pixels) {
    lo = std::min(lo, float(px.r));
    hi = std::max(hi, float(px.r));
  }
  // Five samples per period: the extremes sampled are 1 -+ sin(2 pi / 5), inside 0 to 2.
  EXPECT_NEAR(lo, 1 - std::sin(6.28318 / 5), 1e-3);
  EXPECT_NEAR(hi, 1 + std::sin(6.28318 / 5), 1e-3);
  // 20 periods over 100 columns: every fifth column nearly repeats.
  for (int j = 0; j + 5 < 100; ++j) EXPECT_NEAR(float(p.At(0, j).r), float(p.At(0, j + 5).r), 2e-3);
}

TEST_F(PattroOpsTest, PatternSizes) {
  struct Case {
    PattroArgs args;
    int status;
    std::string err;
  };
  // A zero sum ends quietly with status 0 before the check for positive sides, so -3 x 3 succeeds
  // while 0 x 5 is refused. A missing height counts as 0. Text that is no number is refused by
  // name, for a size and for a pattern value alike.
  const Case cases[] = {
      {{"w", "0", "0"}, 0, ""},
      {{"w", "-3", "3", "x"}, 0, ""},  // W + H = 0: nothing happens, A is never read
      {{"w", "0", "5"}, 1, "Image size 0 x 5 refused: width and height must both be positive.\n"},
      {{"w", "5", "-2"}, 1, "Image size 5 x -2 refused: width and height must both be positive.\n"},
      {{"w", "-1", "5"}, 1, "Image size -1 x 5 refused: width and height must both be positive.\n"},
      {{"w", "5"}, 1, "Image size 5 x 0 refused: width and height must both be positive.\n"},
      {{"w", "2147483647", "-2147483647"}, 0, ""},
      {{"w", "4", "4", "1", "b"}, 1, "The value B \"b\" is not a number.\n"},
      {{"w", "four", "4"}, 1, "The width \"four\" is not a whole number.\n"},
  };
  for (const Case& c : cases) {
    for (auto op : {&Pattro1, &Pattro2}) {
      testing::internal::CaptureStderr();
      testing::internal::CaptureStdout();
      EXPECT_EQ(op(static_cast<int>(c.args.size()) + 1, c.args), c.status) << c.args[1];
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
      // Neither the quiet ending nor a refusal may leave a picture behind.
      EXPECT_FALSE(Exists("Im1.exr"));
    }
  }
}

TEST_F(PattroOpsTest, Pattro3TurnsTheFirstDarkPixelOfEachColumnIntoItsHeight) {
  const std::size_t W = 11, H = 6;
  // Column 5: black in row 0. Column 2: rows 3 and 5 (the upper one counts). Column 7: bottom
  // row. Columns 8 and 9 straddle the darkness threshold r + g + b < 0.1.
  MakePicture("curve.png", W, H, [](std::size_t x, std::size_t y) {
    // The first dark pixel is sought from the top, and its height is (H - y) / H: row 3 of 6 gives
    // 3/6, the bottom row 1/6.
    const bool black = (x == 5 && y == 0) || (x == 2 && (y == 3 || y == 5)) || (x == 7 && y == 5);
    if (black) return Rgb16{0, 0, 0};
    if (x == 8 && y == 1) return Rgb16{2185, 2185, 2185};  // sum 0.10002
    if (x == 9 && y == 4) return Rgb16{2184, 2184, 2184};  // sum 0.09998
    return Rgb16{65535, 65535, 65535};
  });
  EXPECT_EQ(Pattro3(4, {"w", "curve.png", "heights.png"}), 0);
  const Picture out = ReadPicture("heights.png");
  ASSERT_EQ(out.W, W);
  ASSERT_EQ(out.H, H);
  for (std::size_t x = 0; x < W; ++x) {
    // Columns without a dark pixel stay white. Column 5 is white as well, since black in row 0
    // gives the full height 6/6. Column 8 is just too bright to count as dark, while column 9,
    // dark in row 4, gives 2/6.
    double level = 1;  // white
    if (x == 2) level = 3.0 / 6;
    if (x == 7) level = 1.0 / 6;
    if (x == 9) level = 2.0 / 6;
    ExpectColumnGrey(out, x, FractionToQuantum(level));
  }
}
