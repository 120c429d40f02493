// Kalvo on a photo without a window: decomposed into the kept folders and exported in one
// command, the same file as Sifra then Kalvo -p; the kept folder used again, shared by two
// processes at once and trimmed to the size limit.
#include <Magick++.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FileContents.h"
#include "RunProgram.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Runs the built Kalvo and Sifra programs as child processes in a temporary folder and judges them
// by exit status, printed text and the files they leave. The fixture points the cache and
// configuration variables into that folder, so a test starts without kept decompositions and sees
// just its own. Whether a run decomposed or reused a folder is read from its output by counting
// phrases, and the cache folder is then listed to confirm it.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The kept folders (not the cache's own dot names).
std::vector<std::string> KeptFolders(const std::string& cache) {
  std::vector<std::string> names;
  // directory_iterator throws on a missing folder; a run refused before it makes the cache simply
  // counts as having kept nothing.
  if (!fs::exists(cache)) return names;
  for (const auto& e : fs::directory_iterator(cache)) {
    const std::string name = e.path().filename().string();
    // Names starting with .tmp- or .old- are counted too, so an unfinished or outgoing folder left
    // behind makes the size checks fail. Other dot names are passed over.
    if (name[0] != '.' || name.rfind(".tmp-", 0) == 0 || name.rfind(".old-", 0) == 0)
      names.push_back(name);
  }
  return names;
}

class PhotoCommand : public ::testing::Test {
 protected:
  // ImageMagick has to be initialized before the first Image is made, and once for the whole suite
  // is enough.
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }

  void SetUp() override {
    // Child processes inherit these variables, which is how Kalvo comes to use cache_ and the
    // configuration written by a test.
    setenv("XDG_CACHE_HOME", (dir_.Path() / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_.Path() / "config").c_str(), 1);
    Picture("rose:", "rose.png");
  }
  // The variables belong to the process, not to the fixture, and would otherwise carry over into
  // later tests.
  void TearDown() override {
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_CONFIG_HOME");
  }

  void Picture(const std::string& source, const std::string& name) {
    Magick::Image image(source);
    image.write(dir_.File(name));
  }
  RunResult Kalvo(const std::vector<std::string>& args) {
    return RunIn(dir_.Path(), KALVO_BIN, args);
  }

  TempFolder dir_;
  // Built from dir_, so it must stay declared after it: members are initialized in declaration
  // order.
  std::string cache_ = dir_.File("cache/kalvo");
};

TEST_F(PhotoCommand, OneCommandExportsWhatSifraThenKalvoWriteAndKeepsTheDecomposition) {
  std::ofstream(dir_.File("look.kalvo"))
      << "format = 1\nmodes = 5\ngains = 0.5, 2, 1, 1.25, 1\naround-mean = true\n";
  // Without --modes the photo gets 4 modes, and the list has five gains. The next run uses other
  // gains, depth and format yet must find the same kept folder.
  const RunResult first = Kalvo({"rose.png", "-c", "1.5,1,1,1,1", "-o", "one.png"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  EXPECT_EQ(Count(first.Out, "Decomposing rose.png into 4 modes in " + cache_ + "/"), 1);
  const RunResult look = Kalvo({"rose.png", "-s", "look.kalvo", "-o", "look.tif", "--depth", "16"});
  ASSERT_EQ(look.Status, 0) << look.Err;
  EXPECT_EQ(Count(look.Out, "Decomposing"), 0);
  EXPECT_EQ(Count(look.Out, "Using the kept decomposition " + cache_ + "/"), 1);
  ASSERT_EQ(KeptFolders(cache_).size(), 1u);

  // Solver and mode count must match what Kalvo used above, or the pictures compared below would
  // differ.
  const RunResult sifra =
      RunIn(dir_.Path(), SIFRA_BIN, {"--solver", "converged", "-o", "sifra", "rose.png", "4"});
  ASSERT_EQ(sifra.Status, 255) << sifra.Err;
  ASSERT_EQ(Kalvo({"-p", "sifra", "-c", "1.5,1,1,1,1", "-o", "two.png"}).Status, 0);
  ASSERT_EQ(Kalvo({"-p", "sifra", "-s", "look.kalvo", "-o", "look2.tif", "--depth", "16"}).Status,
            0);
  EXPECT_EQ(ReadFile(dir_.File("one.png")), ReadFile(dir_.File("two.png")));
  EXPECT_EQ(ReadFile(dir_.File("look.tif")), ReadFile(dir_.File("look2.tif")));
  // Two empty strings would also compare equal, so one picture must have content.
  EXPECT_NE(ReadFile(dir_.File("one.png")), "");
}

TEST_F(PhotoCommand, TwoProcessesAtOnceLeaveOneWholeFolderDecomposedOnce) {
  Picture("rose:[140x92]", "big.png");
  RunResult results[2];
  // Each thread writes its own element of results, and join comes before either is read.
  std::thread second([&] { results[1] = Kalvo({"big.png", "--modes", "2", "-o", "b.png"}); });
  results[0] = Kalvo({"big.png", "--modes", "2", "-o", "a.png"});
  second.join();
  ASSERT_EQ(results[0].Status, 0) << results[0].Err;
  ASSERT_EQ(results[1].Status, 0) << results[1].Err;
  // Either process may get there first, so the phrases are counted over both outputs together.
  EXPECT_EQ(Count(results[0].Out + results[1].Out, "Decomposing big.png"), 1);
  EXPECT_EQ(Count(results[0].Out + results[1].Out, "Using the kept decomposition"), 1);
  ASSERT_EQ(KeptFolders(cache_).size(), 1u) << ::testing::PrintToString(KeptFolders(cache_));
  EXPECT_TRUE(fs::exists(cache_ + "/" + KeptFolders(cache_)[0] + "/decomposition.txt"));
  EXPECT_EQ(ReadFile(dir_.File("a.png")), ReadFile(dir_.File("b.png")));
}

TEST_F(PhotoCommand, TheSizeLimitRemovesTheOldestFolder) {
  Picture("rose:[35x23]", "small.png");
  ASSERT_EQ(Kalvo({"small.png", "--modes", "1", "-o", "s.png"}).Status, 0);
  const std::vector<std::string> oldest = KeptFolders(cache_);
  ASSERT_EQ(oldest.size(), 1u);
  // The limit from the configuration, then from the option, which wins.
  fs::create_directories(dir_.File("config/kalvo"));
  // The temporary stream closes at the end of the statement, so the file is complete before Kalvo
  // starts.
  std::ofstream(dir_.File("config/kalvo/kalvo.conf")) << "cache-limit = 1T\n";
  ASSERT_EQ(Kalvo({"rose.png", "--modes", "1", "-o", "r.png"}).Status, 0);
  EXPECT_EQ(KeptFolders(cache_).size(), 2u);
  std::ofstream(dir_.File("config/kalvo/kalvo.conf")) << "cache-limit = 1\n";
  // The file now allows one byte, but the option's 1G wins and all three folders stay.
  ASSERT_EQ(Kalvo({"rose.png", "--modes", "2", "-o", "r.png", "--cache-limit", "1G"}).Status, 0);
  EXPECT_EQ(KeptFolders(cache_).size(), 3u);
  // Now the one-byte limit applies. The folder this run uses stays although it is larger, and the
  // others go.
  ASSERT_EQ(Kalvo({"rose.png", "--modes", "2", "-o", "r.png"}).Status, 0);
  const std::vector<std::string> left = KeptFolders(cache_);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0], oldest[0]);
}

TEST_F(PhotoCommand, RefusalsNameTheValueAndLeaveNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"rose.png", "--modes", "0", "-o", "x.png"},
       "Kalvo: --modes 0: not a whole number from 1 to 30\n"},
      {{"rose.png", "--solver", "fast", "-o", "x.png"},
       "Kalvo: --solver fast: unknown solver (capped or converged)\n"},
      {{"rose.png", "--cache-limit", "lots", "-o", "x.png"},
       "Kalvo: --cache-limit lots: not a size (a byte count, or a number with K, M, G or T)\n"},
      {{"missing.png", "-o", "x.png"},
       "Kalvo: cannot read missing.png: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = Kalvo(c.args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, c.err);
    // A refusal must come before any output is created, and the check after the loop asks the same
    // of the cache.
    EXPECT_FALSE(fs::exists(dir_.File("x.png")));
  }
  EXPECT_TRUE(KeptFolders(cache_).empty());
}

}  // namespace
