// The decomposer's command-line words: file name, mode count, domain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OutputLayout.h"
#include "SifraWords.h"

namespace {

struct WordsCase {
  std::vector<const char*> Args;  // argv[1] onwards
  std::string FileName;
  int NumModes;
  bool LogDomain;
};

TEST(SifraWords, Table) {
  const WordsCase Cases[] = {
      {{}, "", 1, true},
      {{"photo.png"}, "photo.png", 1, true},
      {{"photo.png", "4"}, "photo.png", 4, true},
      {{"photo.png", "3", "Linear"}, "photo.png", 3, false},
      {{"photo.png", "3", "linear"}, "photo.png", 3, false},
      {{"photo.png", "3", "LINEAR"}, "photo.png", 3, true},
      {{"photo.png", "3", "lin"}, "photo.png", 3, true},
      {{"photo.png", "3", "Log"}, "photo.png", 3, true},
      // A count that is not a number keeps 1 and stops the reading: the domain word is not read.
      {{"photo.png", "many", "Linear"}, "photo.png", 1, true},
      {{"photo.png", "", "Linear"}, "photo.png", 1, true},
      {{"photo.png", "99999999999", "Linear"}, "photo.png", 1, true},
      {{"photo.png", "2", "linear", "extra", "words"}, "photo.png", 2, false},
      {{"photo.png", "0"}, "photo.png", 0, true},
      {{"photo.png", "-2", "Linear"}, "photo.png", -2, false},
      // The count and the domain are read as words from their arguments.
      {{"photo.png", " 5 ", " Linear "}, "photo.png", 5, false},
      {{"photo.png", "3x", "Linear"}, "photo.png", 3, false},
      // The file name is taken whole, spaces included.
      {{"my photo.jpg", "4", "linear"}, "my photo.jpg", 4, false},
      {{" lead and trail ", "2"}, " lead and trail ", 2, true},
  };
  for (const WordsCase& C : Cases) {
    std::vector<const char*> Argv = {"Sifra"};
    Argv.insert(Argv.end(), C.Args.begin(), C.Args.end());
    std::string Trace;
    for (const char* A : C.Args) Trace += std::string("[") + A + "]";
    SCOPED_TRACE(Trace);
    const SifraWords W = ReadSifraWords(static_cast<int>(Argv.size()), Argv.data());
    EXPECT_EQ(W.FileName, C.FileName);
    EXPECT_EQ(W.NumModes, C.NumModes);
    EXPECT_EQ(IsLogDomain(W.DomainWord), C.LogDomain);
  }
}

TEST(SifraWords, ModeFilePaths) {
  EXPECT_EQ(OutputPath, "./output");
  EXPECT_EQ(ModeFilePath(0), "./output/BinData/LumOut_0.bin");
  EXPECT_EQ(ModeFilePath(12), "./output/BinData/LumOut_12.bin");
}

}  // namespace
