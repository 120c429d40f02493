// The Pattro program run as a whole in a temporary working folder: exit statuses, the messages
// on each stream, and what is (not) written.
#include <Magick++.h>

#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempWorkDir.h"

namespace {

// Runs Pattro with the given arguments in the working folder.
RunResult RunPattro(const std::vector<std::string>& args) { return RunIn(".", PATTRO_BIN, args); }

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace

class PattroProgramTest : public TempWorkDir {
 protected:
  void SetUp() override {
    TempWorkDir::SetUp();
    Magick::Image("rose:").write("rose photo.png");
  }
};

TEST_F(PattroProgramTest, MakesStripesAndDumpFromARow) {
  const RunResult r = RunPattro({"anything", "rose photo.png", "20", "stripes.png"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(Lines(ReadFile("output/dumprow.txt")), 70);
  Magick::Image out("stripes.png");
  EXPECT_EQ(out.columns(), 70u);
  EXPECT_EQ(out.rows(), 46u);
}

TEST_F(PattroProgramTest, FailuresEndWithStatusOneAndWriteNothing) {
  const struct {
    std::vector<std::string> args;
    std::string out, err;
    bool wholeErr = true;  // false: err is how standard error starts
  } cases[] = {
      // The library's reason follows; its wording beyond the cause is the library's own.
      {{"w", "missing.png", "0", "x.png"},
       "Error loading missing.png\n",
       "Cannot read the picture \"missing.png\": Pattro: unable to open image `missing.png': No "
       "such file or directory",
       false},
      {{"w", "rose photo.png", "46", "x.png"},
       "",
       "Row index 46 is outside the picture \"rose photo.png\" of height 46 (rows 0 to 45).\n"},
      {{"w", "rose photo.png", "-1", "x.png"},
       "",
       "Row index -1 is outside the picture \"rose photo.png\" of height 46 (rows 0 to 45).\n"},
      {{"w", "rose photo.png", "two", "x.png"},
       "",
       "The row index \"two\" is not a whole number.\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunPattro(c.args);
    EXPECT_EQ(r.Status, 1) << (c.args.empty() ? "" : c.args[1]);
    EXPECT_EQ(r.Out, c.out);
    if (c.wholeErr) {
      EXPECT_EQ(r.Err, c.err);
    } else {
      EXPECT_EQ(r.Err.rfind(c.err, 0), 0u) << r.Err;
      EXPECT_TRUE(!r.Err.empty() && r.Err.back() == '\n') << r.Err;
    }
    EXPECT_FALSE(Exists("x.png"));
    EXPECT_FALSE(Exists("output/dumprow.txt"));
  }
}

// -h or --help alone prints the usage and succeeds; fewer than four words of any other kind
// print it as an error; with four words even "-h" is only the first word, not interpreted.
TEST_F(PattroProgramTest, HelpAndTooFewWordsGiveTheUsage) {
  const std::string usage = RunPattro({"--help"}).Out;
  EXPECT_EQ(usage.rfind("usage: Pattro <word> <input picture> <row> <output picture>\n", 0), 0u)
      << usage;
  const struct {
    std::vector<std::string> args;
    int status;
    bool onStdout;
  } cases[] = {
      {{"-h"}, 0, true},
      {{"--help"}, 0, true},
      {{}, 1, false},
      {{"w"}, 1, false},
      {{"w", "rose photo.png"}, 1, false},
      {{"w", "rose photo.png", "3"}, 1, false},
      {{"-h", "rose photo.png"}, 1, false},
      {{"--help", "rose photo.png", "3"}, 1, false},
      {{"-help"}, 1, false},
  };
  for (const auto& c : cases) {
    const RunResult r = RunPattro(c.args);
    const std::string words = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.Status, c.status) << words;
    EXPECT_EQ(r.Out, c.onStdout ? usage : "") << words;
    EXPECT_EQ(r.Err, c.onStdout ? "" : usage) << words;
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{}) << words;
  }
  const RunResult r = RunPattro({"-h", "rose photo.png", "3", "stripes.png"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_TRUE(Exists("stripes.png"));
}

TEST_F(PattroProgramTest, AFailedWriteNamesTheFileAndTheReasonAndLeavesNothing) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      // The dump is made, the picture cannot be.
      {{"w", "rose photo.png", "3", ""},
       "Cannot write the picture \"\": no output name was given.\n"},
      {{"w", "rose photo.png", "3", "no/folder/x.png"},
       "Cannot write the picture \"no/folder/x.png\": the folder \"no/folder\" does not exist.\n"},
      {{"w", "rose photo.png", "3", "x.xyz"},
       "Cannot write the picture \"x.xyz\": no picture format is known for the extension "
       "\".xyz\".\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunPattro(c.args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.err);
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
    EXPECT_FALSE(Exists("x.xyz"));
  }
}
