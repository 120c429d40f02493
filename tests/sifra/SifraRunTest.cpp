// The Sifra program end to end, each run in its own working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Gridel.h"
#include "SifraTestSupport.h"

namespace {

const std::string Sifra = SIFRA_PROGRAM;
const char* const RatioFiles[] = {"RbyL.bin", "GbyL.bin", "BbyL.bin"};

std::string WritingLines(int Rows, int Cols) {
  std::string Lines;
  for (const char* F : RatioFiles)
    Lines += "Writing ./output/BinData/" + std::string(F) + " of size " + std::to_string(Rows) +
             " x " + std::to_string(Cols) + "\n";
  return Lines;
}

bool FolderIsEmpty(const std::filesystem::path& P) { return std::filesystem::is_empty(P); }

class SifraRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
};

TEST_F(SifraRun, WritesTheRatioGridsOfPureColours) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  ASSERT_TRUE(WriteFourColourPicture(Dir.File("four colours.png")));
  const RunResult R = RunIn(Dir.Path(), Sifra, {"four colours.png", "2", "Linear"});
  EXPECT_EQ(R.Status, 255);
  // The ratio grids come first; the decomposition run's lines follow.
  EXPECT_EQ(R.Out.rfind(WritingLines(2, 2), 0), 0u) << R.Out;
  EXPECT_EQ(R.Err, "");

  const Gridel RbyL(Dir.BinData("RbyL.bin")), GbyL(Dir.BinData("GbyL.bin")),
      BbyL(Dir.BinData("BbyL.bin"));
  const struct {
    int Row, Col;
    double R, G, B;
  } Pixels[] = {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 1}, {1, 0, 1, 0, 0}, {1, 1, 0, 0, 1}};
  for (const Gridel* G : {&RbyL, &GbyL, &BbyL}) {
    ASSERT_EQ(G->NRows(), 2);
    ASSERT_EQ(G->NCols(), 2);
  }
  for (const auto& P : Pixels) {
    const PixelValues E = ExpectedValues(P.R, P.G, P.B);
    EXPECT_EQ(RbyL(P.Row, P.Col), E.RbyL) << P.Row << "," << P.Col;
    EXPECT_EQ(GbyL(P.Row, P.Col), E.GbyL) << P.Row << "," << P.Col;
    EXPECT_EQ(BbyL(P.Row, P.Col), E.BbyL) << P.Row << "," << P.Col;
  }
  EXPECT_DOUBLE_EQ(RbyL(1, 0), 1 / 0.31);
  EXPECT_DOUBLE_EQ(BbyL(1, 1), 50.0);
}

TEST_F(SifraRun, LogoGivesGridsOf480RowsBy640Columns) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  // No mode: the preparation stage is what is looked at here, not the sifting.
  const RunResult R = RunIn(Dir.Path(), Sifra, {"logo:", "0"});
  EXPECT_EQ(R.Status, 255);
  EXPECT_EQ(R.Out.rfind(WritingLines(480, 640), 0), 0u) << R.Out;
  for (const char* F : RatioFiles)
    EXPECT_EQ(std::filesystem::file_size(Dir.BinData(F)), 8u + 8u * 480u * 640u) << F;
}

// A run with fewer modes than the last one in the same folder: the equalizer reads mode files up
// to the first missing one, so the older files beyond this run's residue must go.
TEST_F(SifraRun, ModeFilesOfAnEarlierLongerRunAreRemoved) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  ASSERT_TRUE(WriteFourColourPicture(Dir.File("p.png")));
  Gridel Old(1, 1);
  Old(0, 0) = 42.0;
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(Old.BinaryWrite(Dir.BinData("LumOut_" + std::to_string(i) + ".bin")));
  ASSERT_TRUE(Old.BinaryWrite(Dir.BinData("LumOut_7.bin")));  // beyond the run: not ours to judge

  const RunResult R = RunIn(Dir.Path(), Sifra, {"p.png", "0"});
  EXPECT_EQ(R.Status, 255);
  EXPECT_EQ(R.Err, "");
  EXPECT_NE(R.Out.find("Removing ./output/BinData/LumOut_1.bin, left by an earlier run\n"),
            std::string::npos)
      << R.Out;
  EXPECT_EQ(Gridel(Dir.BinData("LumOut_0.bin")).NRows(), 2);  // this run's residue
  for (int i = 1; i < 5; ++i)
    EXPECT_FALSE(std::filesystem::exists(Dir.BinData("LumOut_" + std::to_string(i) + ".bin"))) << i;
  EXPECT_TRUE(std::filesystem::exists(Dir.BinData("LumOut_7.bin")));
}

TEST_F(SifraRun, AStaleModeFileThatCannotBeRemovedEndsWithStatus1) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  ASSERT_TRUE(WriteFourColourPicture(Dir.File("p.png")));
  // A folder that is not empty cannot be removed like a file.
  std::filesystem::create_directories(Dir.BinData("LumOut_1.bin") + "/inside");

  const RunResult R = RunIn(Dir.Path(), Sifra, {"p.png", "0"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Err,
            "Cannot remove ./output/BinData/LumOut_1.bin: the equalizer would take it for a mode "
            "of this decomposition. Remove it by hand.\n");
}

TEST_F(SifraRun, UnreadablePictureEndsWithStatus1AndWritesNothing) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  std::ofstream(Dir.File("notes.txt")) << "plain text\n";
  const std::vector<std::vector<std::string>> Runs = {
      {"missing.png"}, {"notes.txt", "2"}, {}, {"", "1", "Linear"}};
  for (const auto& Args : Runs) {
    const std::string Name = Args.empty() ? "" : Args[0];
    SCOPED_TRACE("picture [" + Name + "]");
    const RunResult R = RunIn(Dir.Path(), Sifra, Args);
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "Error loading " + Name + "\n");
    EXPECT_EQ(R.Err.rfind("Cannot read the picture \"" + Name + "\": ", 0), 0u) << R.Err;
    EXPECT_TRUE(FolderIsEmpty(Dir.Path() / "output/BinData"));
  }
}

TEST_F(SifraRun, MissingOutputFolderEndsWithStatus1) {
  WorkFolder Dir;
  ASSERT_TRUE(WriteFourColourPicture(Dir.File("four.png")));
  const RunResult R = RunIn(Dir.Path(), Sifra, {"four.png"});
  EXPECT_EQ(R.Status, 1);
  // The first write fails and nothing further is attempted.
  EXPECT_EQ(R.Out, "Writing ./output/BinData/RbyL.bin of size 2 x 2\n");
  EXPECT_EQ(R.Err,
            "Cannot write ./output/BinData/RbyL.bin: the file could not be created or fully "
            "written. Create the folder ./output/BinData in the working folder (Sifra creates no "
            "folder) and make sure it is writable.\n");
  EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "output"));
}

}  // namespace
