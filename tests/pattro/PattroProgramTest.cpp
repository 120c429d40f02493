// The Pattro program run as a whole in a temporary working folder: exit statuses, the messages
// on each stream, and what is (not) written.
#include <Magick++.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "HostilePictures.h"
#include "RunProgram.h"
#include "TempWorkDir.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

// Runs Pattro with the given arguments in the working folder.
Outcome RunPattro(const std::vector<std::string>& args) {
  const RunResult r = RunIn(".", PATTRO_BIN, args);
  return {r.Status, r.Out, r.Err};
}

// Sets environment variables for the programs the test starts, and removes them again.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& vars) {
    for (const auto& v : vars) {
      setenv(v.first.c_str(), v.second.c_str(), 1);
      _names.push_back(v.first);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& n : _names) unsetenv(n.c_str());
  }

 private:
  std::vector<std::string> _names;
};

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
  const Outcome r = RunPattro({"anything", "rose photo.png", "20", "stripes.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(ReadFile("output/dumprow.txt")), 70);
  Magick::Image out("stripes.png");
  EXPECT_EQ(out.columns(), 70u);
  EXPECT_EQ(out.rows(), 46u);
}

TEST_F(PattroProgramTest, FailuresEndWithStatusOneAndWriteNothing) {
  const struct {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {{"w", "missing.png", "0", "x.png"}, "Error loading missing.png\n", ""},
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
    const Outcome r = RunPattro(c.args);
    EXPECT_EQ(r.status, 1) << (c.args.empty() ? "" : c.args[1]);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(Exists("x.png"));
    EXPECT_FALSE(Exists("output/dumprow.txt"));
  }
}

// -h or --help alone prints the usage and succeeds; fewer than four words of any other kind
// print it as an error; with four words even "-h" is only the first word, not interpreted.
TEST_F(PattroProgramTest, HelpAndTooFewWordsGiveTheUsage) {
  const std::string usage = RunPattro({"--help"}).out;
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
    const Outcome r = RunPattro(c.args);
    const std::string words = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << words;
    EXPECT_EQ(r.out, c.onStdout ? usage : "") << words;
    EXPECT_EQ(r.err, c.onStdout ? "" : usage) << words;
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{}) << words;
  }
  const Outcome r = RunPattro({"-h", "rose photo.png", "3", "stripes.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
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
    const Outcome r = RunPattro(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{});
    EXPECT_FALSE(Exists("x.xyz"));
  }
}

// Pictures as cameras, editors and hostile users make them. Each runs in a folder of its own;
// the table gives the exit status, the start of standard error (standard output is empty) and
// the files the run leaves besides its input.
TEST_F(PattroProgramTest, HostilePictures) {
  const std::vector<std::string> stripes = {"output/dumprow.txt", "x.png"};
  // The library's own limits, lowered for one run, stand for a machine without the memory.
  const std::vector<std::pair<std::string, std::string>> lowMemory = {
      {"MAGICK_MEMORY_LIMIT", "64MiB"}, {"MAGICK_MAP_LIMIT", "64MiB"}, {"MAGICK_DISK_LIMIT", "0"}};
  const struct {
    const char* what;
    std::string (*make)();
    std::vector<std::string> args;  // after the word and the input picture
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    std::string errStart;
    std::vector<std::string> left;
  } cases[] = {
      {"JPEG with XMP",
       [] { return hostile::RoseWithXmp("in.jpg"); },
       {"20", "x.png"},
       {},
       0,
       "",
       stripes},
      {"PNG with XMP",
       [] { return hostile::RoseWithXmp("in.png"); },
       {"20", "x.png"},
       {},
       0,
       "",
       stripes},
      {"SVG", [] { return hostile::RedSvg("in.svg"); }, {"5", "x.png"}, {}, 0, "", stripes},
      {"PFM holding a NaN",
       [] { return hostile::PfmWith("in.pfm", std::numeric_limits<float>::quiet_NaN()); },
       {"1", "x.png"},
       {},
       0,
       "",
       stripes},
      {"CMYK JPEG",
       [] { return hostile::RoseIn(Magick::CMYKColorspace, "in.jpg"); },
       {"20", "x.png"},
       {},
       0,
       "",
       stripes},
      {"CIELab TIFF",
       [] { return hostile::RoseIn(Magick::LabColorspace, "in.tif"); },
       {"20", "x.png"},
       {},
       0,
       "",
       stripes},
      {"JPEG announcing 3000 x 2000, too large for the library's memory",
       [] { return hostile::JpegAnnouncing("in.jpg", 3000, 2000); },
       {"0", "x.png"},
       lowMemory,
       1,
       "Cannot make the picture \"x.png\" of 3000 x 2000 from \"in.jpg\": the image library "
       "cannot hold it (",
       {}},
      {"output with an unknown extension",
       [] { return hostile::RoseWithXmp("in.jpg"); },
       {"20", "x.xyz"},
       {},
       1,
       "Cannot write the picture \"x.xyz\": no picture format is known for the extension "
       "\".xyz\".\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    std::filesystem::create_directory("output");
    const std::string input = c.make();
    std::vector<std::string> args = {"w", input};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ScopedEnvironment env(c.env);
    const Outcome r = RunPattro(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
    if (c.errStart.empty()) {
      EXPECT_EQ(r.err, "");
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator("."))
      if (e.is_regular_file() && e.path() != "./" + input)
        left.push_back(e.path().lexically_relative(".").string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
    std::filesystem::current_path(previous);
  }
}
