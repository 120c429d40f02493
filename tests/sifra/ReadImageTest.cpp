// Image reading and colour separation, and the job's exits, in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "FpTraps.h"
#include "HostilePictures.h"
#include "ImageReading.h"
#include "OutputLayout.h"
#include "SifraJob.h"
#include "SifraTestSupport.h"

namespace {

// The image library is initialised once for the suite, before the first test makes or reads a
// picture.
class ReadImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
};

TEST_F(ReadImageTest, PureColoursGiveTheirLuminanceAndRatios) {
  WorkFolder Dir;
  const std::string Path = Dir.File("four.png");
  ASSERT_TRUE(WriteFourColourPicture(Path));
  // The grids start at 0 x 0, so the sizes checked below can only come from ReadImage. They are
  // asserted, not just expected, because the pixel checks index into the grids.
  Gridel RbyL(0, 0), GbyL(0, 0), BbyL(0, 0), L(0, 0);
  ReadImage(Path, RbyL, GbyL, BbyL, L);
  for (const Gridel* G : {&RbyL, &GbyL, &BbyL, &L}) {
    ASSERT_EQ(G->NRows(), 2);
    ASSERT_EQ(G->NCols(), 2);
  }
  struct Pixel {
    const char* Name;
    int Row, Col;
    double R, G, B;
  };
  // Channels of exactly 0 or 1 are unchanged by the power 2.2, so they go to ExpectedValues as
  // they are and the results can be compared exactly.
  const Pixel Pixels[] = {{"black", 0, 0, 0, 0, 0},
                          {"white", 0, 1, 1, 1, 1},
                          {"red", 1, 0, 1, 0, 0},
                          {"blue", 1, 1, 0, 0, 1}};
  for (const Pixel& P : Pixels) {
    SCOPED_TRACE(P.Name);
    const PixelValues E = ExpectedValues(P.R, P.G, P.B);
    EXPECT_EQ(L(P.Row, P.Col), E.L);
    EXPECT_EQ(RbyL(P.Row, P.Col), E.RbyL);
    EXPECT_EQ(GbyL(P.Row, P.Col), E.GbyL);
    EXPECT_EQ(BbyL(P.Row, P.Col), E.BbyL);
  }
  // The same values in plain numbers.
  EXPECT_DOUBLE_EQ(L(0, 0), 0.01);
  // Black has luminance 0.01 and not 0, so its ratios are 0 / 0.01 = 0 and not 0 / 0.
  EXPECT_EQ(RbyL(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(L(0, 1), 1.02);
  EXPECT_DOUBLE_EQ(GbyL(0, 1), 1 / 1.02);
  // Less the 0.01 that black has, red contributes 0.30 here and blue 0.01 below, which leaves 0.70
  // of white's 1.02 for green.
  EXPECT_DOUBLE_EQ(L(1, 0), 0.31);
  EXPECT_DOUBLE_EQ(RbyL(1, 0), 1 / 0.31);
  EXPECT_EQ(GbyL(1, 0), 0.0);
  EXPECT_DOUBLE_EQ(L(1, 1), 0.02);
  // Blue's small luminance makes for a large ratio: 1 / 0.02 = 50.
  EXPECT_DOUBLE_EQ(BbyL(1, 1), 50.0);
}

TEST_F(ReadImageTest, ChannelsAreLinearisedWithPower22) {
  WorkFolder Dir;
  const std::string Path = Dir.File("grey.png");
  // Three different channel values, so that a mix-up of channels would show in the ratios.
  Magick::Image Picture(Magick::Geometry(1, 1), Magick::ColorRGB(0.5, 0.25, 0.75));
  Picture.depth(16);
  Picture.write(Path);
  // Sixteen bits cannot hold 0.5 exactly. The expected values therefore start from the channels as
  // stored in the file, which lets the comparisons below be exact.
  Magick::Image Back(Path);
  const Magick::ColorRGB Stored = Back.pixelColor(0, 0);
  Gridel RbyL(0, 0), GbyL(0, 0), BbyL(0, 0), L(0, 0);
  ReadImage(Path, RbyL, GbyL, BbyL, L);
  const PixelValues E = ExpectedValues(std::pow(Stored.red(), 2.2), std::pow(Stored.green(), 2.2),
                                       std::pow(Stored.blue(), 2.2));
  EXPECT_EQ(L(0, 0), E.L);
  EXPECT_EQ(RbyL(0, 0), E.RbyL);
  EXPECT_EQ(GbyL(0, 0), E.GbyL);
  EXPECT_EQ(BbyL(0, 0), E.BbyL);
}

// The logo is 640 pixels wide and 480 high; being wider than high, it would show rows and columns
// swapped.
TEST_F(ReadImageTest, BuiltInLogoGivesRowsByColumns) {
  Gridel RbyL(0, 0), GbyL(0, 0), BbyL(0, 0), L(0, 0);
  ReadImage("logo:", RbyL, GbyL, BbyL, L);
  for (const Gridel* G : {&RbyL, &GbyL, &BbyL, &L}) {
    EXPECT_EQ(G->NRows(), 480);
    EXPECT_EQ(G->NCols(), 640);
  }
}

// The grids of a picture as they were formed before any colour conversion: straight from the
// library's colours of the picture as read (palette pictures in direct colour).
struct Grids {
  Gridel RbyL{0, 0}, GbyL{0, 0}, BbyL{0, 0}, L{0, 0};
};
Grids PlainGrids(const std::string& Path) {
  Magick::Image Picture(Path);
  if (Picture.classType() == Magick::PseudoClass) Picture.classType(Magick::DirectClass);
  const int W = static_cast<int>(Picture.columns()), H = static_cast<int>(Picture.rows());
  Grids G;
  // The grids are sized rows first, while pixelColor takes the column first; hence (x, y) for the
  // picture and (y, x) for the grids below.
  for (Gridel* g : {&G.RbyL, &G.GbyL, &G.BbyL, &G.L}) *g = Gridel(H, W);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const Magick::ColorRGB C = Picture.pixelColor(x, y);
      const PixelValues E =
          ExpectedValues(std::pow(C.red(), 2.2), std::pow(C.green(), 2.2), std::pow(C.blue(), 2.2));
      G.L(y, x) = E.L;
      G.RbyL(y, x) = E.RbyL;
      G.GbyL(y, x) = E.GbyL;
      G.BbyL(y, x) = E.BbyL;
    }
  return G;
}

// A picture that ReadImage cannot read leaves these grids at 0 x 0; no exception or status tells
// the caller, so the size has to be checked.
Grids Read(const std::string& Path) {
  Grids G;
  ReadImage(Path, G.RbyL, G.GbyL, G.BbyL, G.L);
  return G;
}

// Compares bit patterns, which is stricter than ==: 0.0 and -0.0 differ here. The sizes come first
// because the loops index both grids by A's size. Two empty grids count as the same, so at least
// one side must be known to hold pixels.
bool Same(const Gridel& A, const Gridel& B) {
  if (A.NRows() != B.NRows() || A.NCols() != B.NCols()) return false;
  for (int r = 0; r < A.NRows(); ++r)
    for (int c = 0; c < A.NCols(); ++c)
      if (std::memcmp(&A(r, c), &B(r, c), sizeof(double)) != 0) return false;
  return true;
}

// The conversion to sRGB leaves pictures whose channels are red, green and blue, or grey, as
// they are: their grids are bit for bit those formed from the colours as read.
TEST_F(ReadImageTest, RGBAndGreyPicturesKeepTheirValues) {
  WorkFolder Dir;
  Magick::Image Rose("rose:");
  // Edits a copy, so that each case starts from the unchanged rose, and lets the suffix of the
  // name choose the file format. The files are all written while the table below is being built,
  // before the first one is read.
  const auto Save = [&](const std::string& Name, const std::function<void(Magick::Image&)>& Edit) {
    Magick::Image P(Rose);
    Edit(P);
    P.write(Dir.File(Name));
    return Dir.File(Name);
  };
  const struct {
    std::string Path;
    MagickCore::ColorspaceType Space;
  } Cases[] = {
      {Save("rose.png", [](Magick::Image&) {}), MagickCore::sRGBColorspace},
      {Save("rose16.png", [](Magick::Image& P) { P.depth(16); }), MagickCore::sRGBColorspace},
      {Save("rose.jpg", [](Magick::Image&) {}), MagickCore::sRGBColorspace},
      {Save("alpha.png", [](Magick::Image& P) { P.matte(true); }), MagickCore::sRGBColorspace},
      {Save("palette.png",
            [](Magick::Image& P) {
              // quantizeColors only sets the number of colours; quantize does the reduction.
              P.quantizeColors(16);
              P.quantize();
            }),
       MagickCore::sRGBColorspace},
      {Save("grey.png", [](Magick::Image& P) { P.colorSpace(Magick::GRAYColorspace); }),
       MagickCore::GRAYColorspace},
      {Save("grey16.tif",
            [](Magick::Image& P) {
              P.colorSpace(Magick::GRAYColorspace);
              P.depth(16);
            }),
       MagickCore::GRAYColorspace},
      // Linear RGB, as the library reads EXR files and PNG files with gamma 1.
      {Save("rose.exr", [](Magick::Image&) {}), MagickCore::RGBColorspace},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Path);
    // Makes sure that the file comes back in the colour space the case is about; otherwise the
    // comparison would pass or fail for another kind of picture.
    ASSERT_EQ(Magick::Image(C.Path).colorSpace(), C.Space);
    // PlainGrids takes its size from the picture, so a failed read, which leaves Got empty, cannot
    // pass as the same.
    const Grids Got = Read(C.Path), Want = PlainGrids(C.Path);
    EXPECT_TRUE(Same(Got.L, Want.L));
    EXPECT_TRUE(Same(Got.RbyL, Want.RbyL));
    EXPECT_TRUE(Same(Got.GbyL, Want.GbyL));
    EXPECT_TRUE(Same(Got.BbyL, Want.BbyL));
  }
}

// A CMYK or CIELab picture gives the grids of the RGB picture it was made from, up to the
// rounding of its channels; taken channel for channel, as before, its luminance was off by far
// more.
TEST_F(ReadImageTest, CMYKAndLabPicturesGiveTheGridsOfTheirRGBOriginal) {
  WorkFolder Dir;
  Magick::Image Rose("rose:");
  // At 16 bits a channel moves in steps of 1/65535, about 0.000015, far below the tolerance of
  // 1e-3. Steps of 1/255, about 0.004, would be too coarse for it.
  Rose.depth(16);
  Rose.write(Dir.File("rose.tif"));
  const Grids Original = Read(Dir.File("rose.tif"));
  for (const auto Space : {Magick::CMYKColorspace, Magick::LabColorspace}) {
    // Each space is converted from the RGB original, not from the result of the previous turn.
    Magick::Image P(Rose);
    P.colorSpace(Space);
    const std::string Path = Dir.File(Space == Magick::CMYKColorspace ? "cmyk.tif" : "lab.tif");
    P.write(Path);
    SCOPED_TRACE(Path);
    ASSERT_EQ(Magick::Image(Path).colorSpace(), Space);
    const Grids Got = Read(Path), Raw = PlainGrids(Path);
    ASSERT_EQ(Got.L.NRows(), 46);
    ASSERT_EQ(Got.L.NCols(), 70);
    double Worst = 0, RawWorst = 0;
    for (int r = 0; r < 46; ++r)
      for (int c = 0; c < 70; ++c) {
        Worst = std::max(Worst, std::fabs(Got.L(r, c) - Original.L(r, c)));
        RawWorst = std::max(RawWorst, std::fabs(Raw.L(r, c) - Original.L(r, c)));
        // Ratio times luminance gives back the red channel. The ratios themselves are not compared
        // because the division magnifies rounding in dark pixels, by up to 100 at a luminance of
        // 0.01.
        EXPECT_NEAR(Got.RbyL(r, c) * Got.L(r, c), Original.RbyL(r, c) * Original.L(r, c), 1e-3);
      }
    EXPECT_LT(Worst, 1e-3);
    // Shows that the pictures can tell the two readings apart: without the conversion some pixel
    // is off by more than a hundred times the tolerance.
    EXPECT_GT(RawWorst, 0.1);
  }
}

TEST_F(ReadImageTest, FloatPicturesHoldingNonFiniteValuesAreRefused) {
  WorkFolder Dir;
  const struct {
    float Value;
    std::string Found;
  } Cases[] = {{std::numeric_limits<float>::quiet_NaN(), "NaN"},
               {std::numeric_limits<float>::infinity(), "+infinity"},
               {-std::numeric_limits<float>::infinity(), "-infinity"}};
  for (const auto& C : Cases) {
    const std::string Path = hostile::PfmWith(Dir.File("float.pfm"), C.Value);
    SCOPED_TRACE(C.Found);
    Gridel RbyL(0, 0), GbyL(0, 0), BbyL(0, 0), L(0, 0);
    // Both streams are captured afresh for each case and fetched before the next one, since
    // GoogleTest allows only one open capture of a stream at a time.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ReadImage(Path, RbyL, GbyL, BbyL, L);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot read the picture \"" + Path + "\": it holds " + C.Found +
                  " at row 1, column 2, not a finite number\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error loading " + Path + "\n");
    // The refusal leaves the grid at its starting size.
    EXPECT_EQ(L.NRows(), 0);
  }
  // A finite float picture is read.
  const std::string Path = hostile::PfmWith(Dir.File("float.pfm"), 0.25f);
  // The same kind of file with a finite value in that place is accepted, so the refusals above are
  // due to the value and not to the format.
  const Grids Got = Read(Path);
  EXPECT_EQ(Got.L.NRows(), 3);
  EXPECT_EQ(Got.L.NCols(), 4);
}

// The image library runs with the traps off: XMP metadata and SVG make libxml2 compute with NaN,
// which used to end the process with SIGFPE. The child exits 0 when the pictures were read.
[[noreturn]] void ReadHostilePicturesUnderTraps(const std::string& Folder) {
  // The pictures are made before the traps go on, so that a trap can only come from reading them.
  const std::string Jpeg = hostile::RoseWithXmp(Folder + "/xmp.jpg");
  const std::string Png = hostile::RoseWithXmp(Folder + "/xmp.png");
  const std::string Svg = hostile::RedSvg(Folder + "/red.svg");
  EnableFpTraps();
  int Read = 0;
  for (const std::string& Path : {Jpeg, Png, Svg}) {
    Gridel RbyL(0, 0), GbyL(0, 0), BbyL(0, 0), L(0, 0);
    ReadImage(Path, RbyL, GbyL, BbyL, L);
    // A failed read leaves L without rows and is not counted. Within this function the counter
    // hides the function Read.
    Read += L.NRows() > 0;
  }
  std::exit(Read == 3 ? 0 : 3);
}

TEST_F(ReadImageTest, XmpAndSvgAreReadWithTheTrapsOn) {
  WorkFolder Dir;
  // The statement runs in a child process, so the traps are not switched on for the other tests.
  // The empty pattern accepts whatever the child writes to standard error.
  EXPECT_EXIT(ReadHostilePicturesUnderTraps(Dir.Path().string()), ::testing::ExitedWithCode(0), "");
}

TEST_F(ReadImageTest, UnreadablePicturesLeaveTheGridsUnchanged) {
  WorkFolder Dir;
  const std::string Text = Dir.File("notes.png");
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // ReadImage opens it.
  std::ofstream(Text) << "not a picture\n";
  for (const std::string& Name : {Dir.File("missing.png"), Text, std::string()}) {
    SCOPED_TRACE(Name);
    // GbyL starts with a size and a value of its own, to show that a failed read neither resizes
    // nor overwrites a grid that already holds something.
    Gridel RbyL(0, 0), GbyL(1, 1), BbyL(0, 0), L(0, 0);
    GbyL(0, 0) = 7;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ReadImage(Name, RbyL, GbyL, BbyL, L);
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error loading " + Name + "\n");
    // rfind from position 0 can match only at the very start, so this asks whether the message
    // begins with that text.
    EXPECT_EQ(Err.rfind("Cannot read the picture \"" + Name + "\": ", 0), 0u) << Err;
    // The fixed text around the name is 28 characters long, 25 before it and 3 after it, so a
    // longer message has something after the colon.
    EXPECT_GT(Err.size(), Name.size() + 28) << "the library's reason follows";
    EXPECT_EQ(RbyL.NRows(), 0);
    EXPECT_EQ(L.NRows(), 0);
    ASSERT_EQ(GbyL.NRows(), 1);
    EXPECT_EQ(GbyL(0, 0), 7);
  }
}

TEST_F(ReadImageTest, FailedWriteNamesTheFileAndFails) {
  WorkFolder Dir;
  const std::string Path = Dir.File("no-folder/RbyL.bin");
  // The folder that the message advises creating comes from this default layout and not from Path,
  // which lies elsewhere.
  OutputFiles Output{OutputLayout()};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Output.WriteGrid(Gridel(2, 2), Path));
  const std::string Err = testing::internal::GetCapturedStderr();
  // The progress line is printed even though the write then fails.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing " + Path + " of size 2 x 2\n");
  EXPECT_EQ(Err, "Cannot write " + Path +
                     ": No such file or directory. Create the folder "
                     "./output/BinData in the working folder (Sifra creates no folder) and make "
                     "sure it is writable.\n");
}

TEST_F(ReadImageTest, UnusablePictureFailsTheJob) {
  WorkFolder Dir;
  const std::string Missing = Dir.File("missing.png");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ImageDecomp(Missing, 3, true), JobResult::Failed);
  const std::string Err = testing::internal::GetCapturedStderr();
  // The text is not needed, but fetching it ends the capture and gives standard output back.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Err.rfind("Cannot read the picture \"", 0), 0u) << Err;
}

}  // namespace
