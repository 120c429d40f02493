// The decomposer's command line read in process: options before the words, the words read as
// they always were, and the layout a chosen folder gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OutputLayout.h"
#include "SifraCommandLine.h"

namespace {

SifraCommand Read(std::vector<const char*> Args) {
  Args.insert(Args.begin(), "Sifra");
  return ReadSifraCommandLine(static_cast<int>(Args.size()), Args.data());
}

TEST(SifraCommandLine, WordsWithoutOptionsAreReadAsAlways) {
  const struct {
    std::vector<const char*> Args;
    std::string FileName;
    int NumModes;
    bool LogDomain;
  } Cases[] = {
      {{"photo.png", "3", "Linear"}, "photo.png", 3, false},
      // After the picture nothing is an option: a negative count stays a count.
      {{"photo.png", "-2", "linear"}, "photo.png", -2, false},
      {{"photo.png", "--help"}, "photo.png", 1, true},
      // An empty word and a lone dash are pictures, not options.
      {{"", "2"}, "", 2, true},
      {{"-", "2"}, "-", 2, true},
      {{"my photo.jpg", "4"}, "my photo.jpg", 4, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.FileName);
    const SifraCommand Command = Read(C.Args);
    ASSERT_EQ(Command.What, SifraCommand::Kind::Run);
    EXPECT_EQ(Command.Settings.FileName, C.FileName);
    EXPECT_EQ(Command.Settings.NumModes, C.NumModes);
    EXPECT_EQ(Command.Settings.LogDomain, C.LogDomain);
    // The defaults: today's folder, not created; every thread; the fraction; status 255.
    EXPECT_FALSE(Command.Settings.Layout.IsChosen());
    EXPECT_EQ(Command.Settings.Layout.Folder(), "./output/BinData");
    EXPECT_EQ(Command.Settings.Threads, 0);
    EXPECT_EQ(Command.Settings.Progress, ProgressStyle::Fraction);
    EXPECT_FALSE(Command.ExitZero);
  }
}

TEST(SifraCommandLine, OptionsBeforeThePicture) {
  const SifraCommand Command = Read({"-o", "out dir", "--threads=6", "--progress", "lines",
                                     "--exit-zero", "--", "--odd name.png", "2", "Linear"});
  ASSERT_EQ(Command.What, SifraCommand::Kind::Run) << Command.Refusal;
  EXPECT_EQ(Command.Settings.FileName, "--odd name.png");
  EXPECT_EQ(Command.Settings.NumModes, 2);
  EXPECT_FALSE(Command.Settings.LogDomain);
  EXPECT_TRUE(Command.Settings.Layout.IsChosen());
  EXPECT_EQ(Command.Settings.Layout.Folder(), "out dir");
  EXPECT_EQ(Command.Settings.Threads, 6);
  EXPECT_EQ(Command.Settings.Progress, ProgressStyle::Lines);
  EXPECT_TRUE(Command.ExitZero);

  // The usage names both styles: fraction, the default, undoes an earlier lines.
  EXPECT_EQ(Read({"--progress", "lines", "--progress=fraction", "p.png"}).Settings.Progress,
            ProgressStyle::Fraction);
  EXPECT_NE(std::string(SifraUsage).find("--progress STYLE"), std::string::npos);

  // The last of a repeated option counts; -j takes its value attached too.
  const SifraCommand Again = Read({"-j", "2", "-j8", "--output=a", "-ob", "p.png"});
  ASSERT_EQ(Again.What, SifraCommand::Kind::Run) << Again.Refusal;
  EXPECT_EQ(Again.Settings.Threads, 8);
  EXPECT_EQ(Again.Settings.Layout.Folder(), "b");

  // No word at all is refused, not read as the picture "".
  const SifraCommand Bare = Read({});
  EXPECT_EQ(Bare.What, SifraCommand::Kind::Refused);
  EXPECT_EQ(Bare.Refusal, "no picture given");

  // Help wins over what follows it, not over a mistake before it.
  EXPECT_EQ(Read({"-j", "2", "--help", "--bogus"}).What, SifraCommand::Kind::Help);
  EXPECT_EQ(Read({"--bogus", "-h"}).What, SifraCommand::Kind::Refused);
}

TEST(SifraCommandLine, ChosenFolderLayout) {
  for (const char* Folder : {"out", "out/"}) {
    SCOPED_TRACE(Folder);
    const OutputLayout Layout = OutputLayout::ChosenFolder(Folder);
    EXPECT_EQ(Layout.File("RbyL.bin"), "out/RbyL.bin");
    EXPECT_EQ(Layout.ModeFile(3), "out/LumOut_3.bin");
    EXPECT_EQ(Layout.RecordFile(), "out/decomposition.txt");
  }
  EXPECT_EQ(OutputLayout().RecordFile(), "./output/BinData/decomposition.txt");
}

}  // namespace
