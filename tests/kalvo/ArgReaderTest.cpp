// The equalizer's command line: every edge case as one table (message, stream, exit status),
// the exact usage text, and the parts of the general parser the equalizer does not use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeathTestStreams.h"
#include "KalvoOptions.h"
#include "KalvoUsageText.h"

namespace {

// argv for the parser: "Kalvo" then args; the strings live as long as the object.
struct Argv {
  explicit Argv(std::vector<std::string> args) : words(std::move(args)) {
    words.insert(words.begin(), "Kalvo");
    for (auto& w : words) ptrs.push_back(&w[0]);
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words.size()); }
  char** argv() { return ptrs.data(); }
  std::vector<std::string> words;
  std::vector<char*> ptrs;
};

struct Accepted {
  std::vector<std::string> args;
  std::string path;
};

TEST(KalvoOptions, AcceptedCommandLinesGiveThePath) {
  const std::vector<Accepted> cases = {
      {{}, "."},
      {{"-p", "dir"}, "dir"},
      {{"--path", "dir"}, "dir"},
      {{"-p", "my photos/run 1"}, "my photos/run 1"},
      {{"-p", ""}, ""},
      {{"-p", "dir", "--"}, "dir"},  // "--" alone is not left over
  };
  for (const auto& c : cases) {
    Argv a(c.args);
    EXPECT_EQ(ReadKalvoOptions(a.argc(), a.argv()).path, c.path)
        << ::testing::PrintToString(c.args);
  }
}

struct Refused {
  std::vector<std::string> args;
  Stream stream;
  std::string text;
};

TEST(KalvoOptionsDeathTest, RefusedCommandLinesEndWithStatus1AndTheirMessage) {
  const std::string noP = "No value following switch p on command line\n";
  const std::vector<Refused> cases = {
      {{"-pdir"}, Stream::Err, noP},
      {{"-p"}, Stream::Err, noP},
      {{"-h"}, Stream::Out, kKalvoUsage},
      {{"--help"}, Stream::Out, kKalvoUsage},
      // Help wins over errors and leftovers.
      {{"-h", "-pdir"}, Stream::Out, kKalvoUsage},
      {{"-", "-h"}, Stream::Err, "Invalid argument -\n"},  // parsing stopped before -h
      {{"x", "-h", "-"}, Stream::Out, kKalvoUsage},
      {{"-p", "a", "--path", "b"},
       Stream::Err,
       "Unused arguments\n-p/--path is given more than once\n"},
      {{"--", "-p"}, Stream::Err, "Unused arguments\n"},
      {{"-p", "a", "-p", "b"},
       Stream::Err,
       "Unused arguments\n-p/--path is given more than once\n"},
      {{"-o", "a.png", "-p", "d", "--output", "b.png"},
       Stream::Err,
       "Unused arguments\n-o/--output is given more than once\n"},
      {{"-p", "a", "extra"}, Stream::Err, "Unused arguments\n"},
      {{"--path=x"}, Stream::Err, "Unused arguments\n"},
      {{"-v"}, Stream::Err, "Unused arguments\n"},
      {{"-x-y"}, Stream::Err, "- in the middle of a switch -x-y\n"},
      // Later arguments are not looked at after a lone "-".
      {{"a", "-", "-x-y"}, Stream::Err, "Invalid argument -\n"},
      {{"-p", "-"}, Stream::Err, "Invalid argument -\n" + noP},
      // Parse errors first, then attachment errors, one per line.
      {{"-x-y", "-p"}, Stream::Err, "- in the middle of a switch -x-y\n" + noP},
      // Qt's own options are refused before Qt sees them: -platform is eight short switches.
      {{"-platform", "xcb"}, Stream::Err, noP + "No value following switch o on command line\n"},
      {{"--style", "fusion"}, Stream::Err, "Unused arguments\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EXIT(
        {
          KeepOnly(c.stream);
          Argv a(c.args);
          ReadKalvoOptions(a.argc(), a.argv());
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(c.text));
  }
}

TEST(ArgReader, UsageListsSwitchesFirstAndPadsNamesToTheLongest) {
  Argv a({});
  argreader as(a.argc(), a.argv());
  std::string file = "in.txt";
  std::string mode = "fast";
  bool verbose = false;
  as >> parameter('f', "file", file, "input", true) >>
      parameter('\0', "mode", mode, "how", false) >> flag('v', "verbose", verbose, "talk") >>
      help('h', "", "this");
  EXPECT_EQ(as.usage(),
            "usage: Kalvo [-h] [-v] -f value [--mode value]\n"
            "\t-f/--file    : input(mandatory)\n"
            "\t--mode       : how(default=fast)\n"
            "\t-v/--verbose : talk\n"
            "\t-h           : this\n");
  EXPECT_EQ(as.errorLog(), "Mandatory parameter -f/--file missing\n");
}

TEST(ArgReader, AValueBindsToTheLastOfCombinedSwitchesAndFlagsLeaveItInPlace) {
  Argv a({"-vf", "x", "--quiet", "y"});
  argreader as(a.argc(), a.argv());
  std::string file;
  bool verbose = false;
  bool quiet = false;
  bool absent = true;
  as >> parameter('f', "file", file, "", false) >> flag('v', "", verbose, "") >>
      flag('q', "quiet", quiet, "") >> flag('z', "", absent, "");
  EXPECT_EQ(file, "x");
  EXPECT_TRUE(verbose);
  EXPECT_TRUE(quiet);
  EXPECT_FALSE(absent);
  EXPECT_EQ(as.errorLog(), "");
  // "y" followed --quiet, a flag: it stays over and is refused as unused.
  EXPECT_EXIT(
      {
        KeepOnly(Stream::Err);
        as.defaultErrorHandling(false);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), ::testing::Eq("Unused arguments\n"));
  EXPECT_EXIT(
      {
        as.defaultErrorHandling(true);
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), ::testing::Eq(""));
}

}  // namespace
