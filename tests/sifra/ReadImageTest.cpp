// Image reading and colour separation, and the job's exits, in process.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ImageReading.h"
#include "OutputLayout.h"
#include "SifraJob.h"
#include "SifraTestSupport.h"

namespace {

class ReadImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
};

TEST_F(ReadImageTest, PureColoursGiveTheirLuminanceAndRatios) {
  WorkFolder Dir;
  const std::string Path = Dir.File("four.png");
  ASSERT_TRUE(WriteFourColourPicture(Path));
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
  EXPECT_EQ(RbyL(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(L(0, 1), 1.02);
  EXPECT_DOUBLE_EQ(GbyL(0, 1), 1 / 1.02);
  EXPECT_DOUBLE_EQ(L(1, 0), 0.31);
  EXPECT_DOUBLE_EQ(RbyL(1, 0), 1 / 0.31);
  EXPECT_EQ(GbyL(1, 0), 0.0);
  EXPECT_DOUBLE_EQ(L(1, 1), 0.02);
  EXPECT_DOUBLE_EQ(BbyL(1, 1), 50.0);
}

TEST_F(ReadImageTest, ChannelsAreLinearisedWithPower22) {
  WorkFolder Dir;
  const std::string Path = Dir.File("grey.png");
  Magick::Image Picture(Magick::Geometry(1, 1), Magick::ColorRGB(0.5, 0.25, 0.75));
  Picture.depth(16);
  Picture.write(Path);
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

TEST_F(ReadImageTest, BuiltInLogoGivesRowsByColumns) {
  Gridel RbyL(0, 0), GbyL(0, 0), BbyL(0, 0), L(0, 0);
  ReadImage("logo:", RbyL, GbyL, BbyL, L);
  for (const Gridel* G : {&RbyL, &GbyL, &BbyL, &L}) {
    EXPECT_EQ(G->NRows(), 480);
    EXPECT_EQ(G->NCols(), 640);
  }
}

TEST_F(ReadImageTest, UnreadablePicturesLeaveTheGridsUnchanged) {
  WorkFolder Dir;
  const std::string Text = Dir.File("notes.png");
  std::ofstream(Text) << "not a picture\n";
  for (const std::string& Name : {Dir.File("missing.png"), Text, std::string()}) {
    SCOPED_TRACE(Name);
    Gridel RbyL(0, 0), GbyL(1, 1), BbyL(0, 0), L(0, 0);
    GbyL(0, 0) = 7;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ReadImage(Name, RbyL, GbyL, BbyL, L);
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error loading " + Name + "\n");
    EXPECT_EQ(Err.rfind("Cannot read the picture \"" + Name + "\": ", 0), 0u) << Err;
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
  OutputFiles Output{OutputLayout()};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Output.WriteGrid(Gridel(2, 2), Path));
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing " + Path + " of size 2 x 2\n");
  EXPECT_EQ(Err, "Cannot write " + Path +
                     ": the file could not be created or fully written. Create the folder "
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
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Err.rfind("Cannot read the picture \"", 0), 0u) << Err;
}

}  // namespace
