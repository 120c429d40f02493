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

// Every word that is ignored, or that looks like a domain word but does not choose the domain,
// is named; the words that are taken as they look give no warning.
TEST(SifraWords, WordsThatChooseNothingAreNamed) {
  const struct {
    std::vector<const char*> Args;  // argv[1] onwards
    std::vector<std::string> Warnings;
  } Cases[] = {
      {{"p.png", "3", "Linear"}, {}},
      {{"p.png", "3", "linear"}, {}},
      {{"p.png", "3", "log"}, {}},
      {{"p.png", "3", "Log"}, {}},
      {{"p.png", "3", " Linear "}, {}},
      {{"p.png", "3", "LINEAR"},
       {"the domain word \"LINEAR\" is neither Linear nor linear: the log domain is used"}},
      {{"p.png", "3", ""},
       {"the domain word \"\" is neither Linear nor linear: the log domain is used"}},
      {{"p.png", "3", "Linear x"},
       {"the domain word \"Linear x\" is read as \"Linear\"; the rest of it is ignored"}},
      {{"p.png", "Linear"},
       {"the word \"Linear\" stands where the mode count belongs, so it does not choose the "
        "domain: the log domain is used (the domain word comes after the count)"}},
      {{"p.png", "LINEAR"},
       {"the word \"LINEAR\" stands where the mode count belongs, so it does not choose the "
        "domain: the log domain is used (the domain word comes after the count)"}},
      {{"p.png", "log"}, {}},
      {{"p.png", "many", "linear", "4"},
       {"the word \"linear\" is ignored: no word after a mode count that is not a number is "
        "read",
        "the word \"4\" is ignored: no word after a mode count that is not a number is read"}},
      {{"p.png", "2", "linear", "extra"},
       {"the word \"extra\" is ignored: nothing is read after the domain word"}},
  };
  for (const auto& C : Cases) {
    std::vector<const char*> Argv = {"Sifra"};
    Argv.insert(Argv.end(), C.Args.begin(), C.Args.end());
    std::string Trace;
    for (const char* A : C.Args) Trace += std::string("[") + A + "]";
    SCOPED_TRACE(Trace);
    EXPECT_EQ(ReadSifraWords(static_cast<int>(Argv.size()), Argv.data()).WordWarnings, C.Warnings);
  }
}

TEST(SifraWords, ModeFilePaths) {
  EXPECT_EQ(OutputPath, "./output");
  EXPECT_EQ(ModeFilePath(0), "./output/BinData/LumOut_0.bin");
  EXPECT_EQ(ModeFilePath(12), "./output/BinData/LumOut_12.bin");
}

}  // namespace
