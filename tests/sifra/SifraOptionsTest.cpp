// Sifra's options and the record of a run, end to end: each option's happy path and its
// refusals, "--" before a name that begins with a dash, the thread counts against the stored
// digests, the record's keys, and a folder of pictures decomposed with GNU parallel.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FolderState.h"
#include "RunProgram.h"
#include "SifraCommandLine.h"
#include "SifraTestSupport.h"

namespace fs = std::filesystem;

namespace {

// SIFRA_PROGRAM must come from the build as a string literal. The runs happen inside a working
// folder, and the GNU parallel test does a cd before it starts the program, so a path relative to
// the build folder would not be found there.
const std::string Sifra = SIFRA_PROGRAM;

// Every file below Folder, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const fs::path& Folder) {
  // Folders are listed as well as files, which is why the expected lists hold "output" and
  // "output/BinData" beside "logo.png".
  std::vector<std::string> Names;
  for (const auto& E : fs::recursive_directory_iterator(Folder))
    Names.push_back(fs::relative(E.path(), Folder).string());
  // The iterator visits entries in an unspecified order, so without the sort a comparison with a
  // fixed list could fail by chance.
  std::sort(Names.begin(), Names.end());
  return Names;
}

// The record's lines as key -> value, and the keys in their order.
struct Record {
  // A repeated key appears here once for each line, while Values keeps only its last value.
  // Comparing Keys with the full list therefore catches duplicates, strays and a changed order.
  std::vector<std::string> Keys;
  std::map<std::string, std::string> Values;
};
Record ReadRecord(const std::string& Path) {
  Record R;
  std::istringstream In(ReadFile(Path));
  std::string Line;
  while (std::getline(In, Line)) {
    // The first " = " splits the line, so a value may itself contain one. For "threads = 3" Eq is
    // 7 and the value starts at 10, past the three separator characters.
    const std::size_t Eq = Line.find(" = ");
    if (Eq == std::string::npos) {
      // A line without the separator becomes a key of its own, so the comparison of keys fails and
      // shows the offending text.
      R.Keys.push_back("malformed: " + Line);
      continue;
    }
    R.Keys.push_back(Line.substr(0, Eq));
    R.Values[Line.substr(0, Eq)] = Line.substr(Eq + 3);
  }
  return R;
}

// The hardware threads this process may run on, which is Sifra's default.
int UsableCpus() {
  cpu_set_t Set;
  CPU_ZERO(&Set);
  // The 0 asks about the caller itself. On failure the -1 ends up as the expected thread count
  // "-1", which fails the comparison instead of passing unnoticed.
  if (sched_getaffinity(0, sizeof Set, &Set) != 0) return -1;
  return CPU_COUNT(&Set);
}

// GoogleTest builds a new fixture for every test, so no test sees another's Dir. Runs inside one
// test share it, and several loops below rely on that.
class SifraOptions : public ::testing::Test {
 protected:
  // A working folder with the logo crop as logo.png and an empty output/BinData.
  void SetUp() override {
    Dir.MakeOutputFolder();
    WriteLogoCrop(Dir.File("logo.png"));
  }
  // Relative names in Args, such as logo.png or output folders, are resolved against Dir.
  RunResult Run(const std::vector<std::string>& Args) const {
    return RunIn(Dir.Path(), Sifra, Args);
  }
  WorkFolder Dir;
};

TEST_F(SifraOptions, HelpPrintsTheUsageAndWritesNothing) {
  for (const char* Help : {"-h", "--help"}) {
    SCOPED_TRACE(Help);
    // The picture and mode count would make a complete run, so this also shows that help wins over
    // the words after it.
    const RunResult R = Run({Help, "logo.png", "2"});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, SifraUsage);
    EXPECT_EQ(R.Err, "");
    EXPECT_TRUE(fs::is_empty(Dir.Path() / "output/BinData"));
  }
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
  // tests below use the same idiom.
  EXPECT_EQ(std::string(SifraUsage).rfind("Usage: Sifra [options] [--] <picture>", 0), 0u);
}

TEST_F(SifraOptions, RefusedCommandLinesNameTheWordAndWriteNothing) {
  // Message leaves out the "Sifra: " prefix and the usage text, which the loop adds. The word
  // after -j is taken as its value even when it starts with a dash, as in "-2". The twenty-digit
  // count does not fit in 64 bits, yet the message must repeat it digit for digit.
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } Cases[] = {
      {{"--frobnicate", "logo.png"}, "unknown option --frobnicate"},
      {{"-x", "logo.png"}, "unknown option -x"},
      {{"-logo.png"}, "unknown option -logo.png"},
      {{"-o"}, "option -o needs a folder"},
      {{"--output", ""}, "option --output needs a folder, not an empty name"},
      {{"--threads"}, "option --threads needs a thread count"},
      {{"-j", "0", "logo.png"}, "option -j: the thread count must be at least 1, not 0"},
      {{"-j", "two", "logo.png"},
       "option -j: the thread count \"two\" is not a whole number of at least 1"},
      {{"-j", "-2", "logo.png"},
       "option -j: the thread count \"-2\" is not a whole number of at least 1"},
      {{"--threads=", "logo.png"},
       "option --threads: the thread count \"\" is not a whole number of at least 1"},
      {{"-j", "99999999999999999999", "logo.png"},
       "option -j: the thread count must be at most 1024, not 99999999999999999999"},
      {{"--progress", "dots", "logo.png"},
       "option --progress: unknown style \"dots\" (lines or fraction)"},
      {{"--progress"}, "option --progress needs a style (lines)"},
      {{"--solver", "exact", "logo.png"},
       "option --solver: unknown solver \"exact\" (capped or converged)"},
      {{"--solver"}, "option --solver needs a solver (capped or converged)"},
      {{"--exit-zero=yes", "logo.png"}, "option --exit-zero takes no value: --exit-zero=yes"},
      {{"-o", "made", "-j", "2"}, "no picture given after the options"},
      {{"--"}, "no picture given after the options"},
      {{}, "no picture given"},
  };
  for (const auto& C : Cases) {
    std::string Trace;
    // Brackets make an empty word visible: "--output" with an empty name is traced as
    // [--output][].
    for (const std::string& A : C.Args) Trace += "[" + A + "]";
    SCOPED_TRACE(Trace);
    const RunResult R = Run(C.Args);
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "Sifra: " + C.Message + "\n" + SifraUsage);
    // All cases share one folder, so anything left by one fails the check. The case with "-o made"
    // shows that the folder is not created before the whole command line has been accepted.
    EXPECT_EQ(FilesBelow(Dir.Path()),
              (std::vector<std::string>{"logo.png", "output", "output/BinData"}));
  }
}

TEST_F(SifraOptions, OutputFolderIsMadeWithItsParents) {
  const RunResult R = Run({"-o", "results/photos/logo", "logo.png", "2"});
  // A completed run ends with 255 unless --exit-zero is given; 1 stands for failure.
  EXPECT_EQ(R.Status, 255);
  EXPECT_EQ(R.Err, "");
  // Sizes are printed as height x width: the crop is 96 wide and 72 high.
  EXPECT_EQ(R.Out.rfind("Writing results/photos/logo/RbyL.bin of size 72 x 96\n", 0), 0u) << R.Out;
  EXPECT_NE(R.Out.find("Writing results/photos/logo/LumOut_2.bin of size 72 x 96\n"),
            std::string::npos);
  ExpectStoredDigests(Dir.Path() / "results/photos/logo");
  EXPECT_TRUE(fs::is_empty(Dir.Path() / "output/BinData"));
  // An existing folder, named in the attached and the "=" forms, is used as it is.
  for (const std::string Form : {"-oresults/photos/logo/", "--output=results/photos/logo"}) {
    SCOPED_TRACE(Form);
    EXPECT_EQ(Run({Form, "logo.png", "2"}).Status, 255);
    ExpectStoredDigests(Dir.Path() / "results/photos/logo");
  }
}

TEST_F(SifraOptions, OutputFolderThatCannotBeMadeStopsBeforeTheDecomposition) {
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // program starts.
  std::ofstream(Dir.File("blocker")) << "a file, not a folder\n";
  const struct {
    std::string Folder, Err;
  } Cases[] = {
      {"blocker", "Cannot create the output folder blocker: Not a directory\n"},
      {"blocker/sub", "Cannot create the output folder blocker/sub: Not a directory\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Folder);
    const RunResult R = Run({"-o", C.Folder, "logo.png", "2"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "");  // not even the picture was read
    EXPECT_EQ(R.Err, C.Err);
  }
  EXPECT_EQ(FilesBelow(Dir.Path()),
            (std::vector<std::string>{"blocker", "logo.png", "output", "output/BinData"}));
}

TEST_F(SifraOptions, AFailedRunTakesBackTheFoldersItMade) {
  // This folder exists before the run, so only "new" and "deeper" below it may be taken back. If
  // "kept" itself vanished, is_empty would throw and fail the test.
  fs::create_directory(Dir.Path() / "kept");
  const RunResult R = Run({"-o", "kept/new/deeper", "missing.png"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "Error loading missing.png\n");
  EXPECT_TRUE(fs::is_empty(Dir.Path() / "kept"));
}

TEST_F(SifraOptions, DoubleDashEndsTheOptions) {
  fs::copy_file(Dir.File("logo.png"), Dir.File("-logo.png"));
  // Without the "--" this name is refused as an unknown option, as the refusal cases show.
  const RunResult R = Run({"-j", "2", "--", "-logo.png", "2"});
  EXPECT_EQ(R.Status, 255);
  EXPECT_EQ(R.Err, "");
  ExpectStoredDigests(Dir.Path() / "output/BinData");
  // A missing key gives an empty string through operator[], so the comparison fails without an
  // exception.
  EXPECT_EQ(ReadRecord(Dir.BinData("decomposition.txt")).Values["picture"], "-logo.png");
}

TEST_F(SifraOptions, ExitZeroForACompletedRunOnly) {
  // Zero modes means no fitting, which is enough to tell completed from failed. The second run
  // shows that the option does not hide a failure.
  EXPECT_EQ(Run({"--exit-zero", "logo.png", "0"}).Status, 0);
  EXPECT_EQ(Run({"--exit-zero", "missing.png", "0"}).Status, 1);
  EXPECT_EQ(Run({"logo.png", "0"}).Status, 255);
}

TEST_F(SifraOptions, ProgressLinesReplaceTheFraction) {
  const RunResult R = Run({"--progress", "lines", "logo.png", "2"});
  EXPECT_EQ(R.Status, 255);
  EXPECT_EQ(R.Out.find('\r'), std::string::npos);
  EXPECT_EQ(R.Out.find("Computing Weight Matrix"), std::string::npos);
  std::size_t At = 0;
  for (const char* Line : {"Mode 1 of 2, sift 1 of 2: ", "Mode 1 of 2, sift 2 of 2: ",
                           "Mode 2 of 2, sift 1 of 2: ", "Mode 2 of 2, sift 2 of 2: "}) {
    // Each search starts after the previous match, so the four lines must come in this order. The
    // leading newline ties each match to the start of a line.
    At = R.Out.find(std::string("\n") + Line, At);
    ASSERT_NE(At, std::string::npos) << "missing, in order: " << Line << "\n" << R.Out;
    // Steps past the newline just matched, so the next search cannot find the same place again.
    ++At;
  }
  // The last progress line must end with its own newline, or the next message would run on behind
  // it.
  EXPECT_NE(R.Out.find("s left\nWriting Mode 0 of  ->3\n"), std::string::npos) << R.Out;
  ExpectStoredDigests(Dir.Path() / "output/BinData");
}

// Every thread count writes the same bits; the record says how many ran.
TEST_F(SifraOptions, EveryThreadCountGivesTheStoredDigests) {
  for (const char* Threads : {"1", "2", "3", "8"}) {
    SCOPED_TRACE(Threads);
    const RunResult R = Run({"-j", Threads, "logo.png", "2"});
    EXPECT_EQ(R.Status, 255);
    ExpectStoredDigests(Dir.Path() / "output/BinData");
    // Each run writes into the same folder, so the changing thread count also shows that the
    // record was replaced.
    EXPECT_EQ(ReadRecord(Dir.BinData("decomposition.txt")).Values["threads"], Threads);
  }
}

TEST_F(SifraOptions, TheRecordSaysWhatWasDecomposedAndHow) {
  // The expected values are the normalised ones: "Linear" is recorded as "linear", and "-3" after
  // the picture is a mode count, recorded as 0, not an option.
  const struct {
    std::vector<std::string> Args;
    std::string Modes, Domain, Threads, Solver;
  } Cases[] = {
      {{"logo.png", "2"}, "2", "log", std::to_string(UsableCpus()), "capped"},
      {{"--threads", "3", "logo.png", "1", "Linear"}, "1", "linear", "3", "capped"},
      {{"-j1", "logo.png", "-3"}, "0", "log", "1", "capped"},
      {{"--solver=converged", "-j2", "logo.png", "2"}, "2", "log", "2", "converged"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Args[0]);
    const RunResult R = Run(C.Args);
    ASSERT_EQ(R.Status, 255);
    const Record Rec = ReadRecord(Dir.BinData("decomposition.txt"));
    EXPECT_EQ(Rec.Keys,
              (std::vector<std::string>{"picture", "width", "height", "modes", "domain", "threads",
                                        "seconds", "version", "orientation", "solver",
                                        "unconverged_systems", "worst_residual"}));
    // at() throws on a missing key, so a gap in the record cannot pass as an empty value.
    auto Value = [&Rec](const std::string& Key) { return Rec.Values.at(Key); };
    EXPECT_EQ(Value("picture"), "logo.png");
    EXPECT_EQ(Value("width"), "96");
    EXPECT_EQ(Value("height"), "72");
    EXPECT_EQ(Value("modes"), C.Modes);
    EXPECT_EQ(Value("domain"), C.Domain);
    EXPECT_EQ(Value("threads"), C.Threads);
    std::size_t Used = 0;
    EXPECT_GT(std::stod(Value("seconds"), &Used), 0.0);
    // stod stops at the first character that is not part of a number. "1.5s" would give Used 3
    // against a size of 4, so equality means the whole value is numeric.
    EXPECT_EQ(Used, Value("seconds").size());
    EXPECT_FALSE(Value("version").empty());
    EXPECT_EQ(Value("orientation"), "1");
    // How the envelope systems ended: the converged solver leaves none above 1e-6 and reaches
    // 1e-9 everywhere; without a fit there is no system at all.
    EXPECT_EQ(Value("solver"), C.Solver);
    const int Unconverged = std::stoi(Value("unconverged_systems"));
    const double Worst = std::stod(Value("worst_residual"));
    // Zero modes must be handled first, because the other branches expect a residual above zero.
    if (C.Modes == "0") {
      EXPECT_EQ(Unconverged, 0);
      EXPECT_EQ(Worst, 0.0);
    } else if (C.Solver == "converged") {
      EXPECT_EQ(Unconverged, 0);
      EXPECT_GT(Worst, 0.0);
      EXPECT_LE(Worst, 1e-9);
    } else {
      EXPECT_GE(Unconverged, 0);
      // Up to four unconverged systems are allowed for each mode, so the case with 2 modes accepts
      // 0 to 8.
      EXPECT_LE(Unconverged, 4 * std::stoi(C.Modes));
      EXPECT_GT(Worst, 0.0);
    }
    // The record is the last file: nothing half-written is left beside it.
    EXPECT_FALSE(fs::exists(Dir.BinData("decomposition.txt.part")));
  }
}

// A run that cannot complete takes back every file it wrote and leaves the folder as the earlier
// run left it, record included: whichever step fails, the earlier decomposition stays whole.
TEST_F(SifraOptions, AFailedRunLeavesTheEarlierDecompositionAsItWas) {
  // The same blocker is met in two ways: with 0 modes LumOut_1.bin is a leftover to remove, with 1
  // mode it is a file to write. The third case blocks the record itself.
  const struct {
    const char* Blocker;  // a folder that is not empty, where the run wants a file
    const char* Modes;
    const char* Err;
  } Cases[] = {
      {"LumOut_1.bin", "0",
       "Cannot remove ./output/BinData/LumOut_1.bin: the equalizer would take it for a mode of "
       "this decomposition. Remove it by hand.\n"},
      {"LumOut_1.bin", "1",
       "Cannot write ./output/BinData/LumOut_1.bin: Is a directory. Make sure the folder "
       "./output/BinData is writable and has room.\n"},
      {"decomposition.txt", "0",
       "Cannot remove ./output/BinData/decomposition.txt, the record of an earlier run: Is a "
       "directory. Remove it by hand.\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Blocker) + ", " + C.Modes + " modes");
    ASSERT_EQ(Run({"logo.png", "0"}).Status, 255);
    ASSERT_TRUE(fs::exists(Dir.BinData("decomposition.txt")));
    // remove returns false without an error when nothing is there, so this works whether or not
    // the earlier run left such a file.
    fs::remove(Dir.BinData(C.Blocker));
    // The inner folder keeps the blocker from being empty, so a plain remove cannot clear it away.
    fs::create_directories(Dir.BinData(C.Blocker) + "/inside");
    // Taken after the blocker is in place, so the blocker and its content must survive the failed
    // run too.
    const FolderState Before = StateOf(Dir.Path() / "output/BinData");
    const RunResult R = Run({"logo.png", C.Modes});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Err, C.Err);
    EXPECT_TRUE(StateOf(Dir.Path() / "output/BinData") == Before)
        << NamesIn(StateOf(Dir.Path() / "output/BinData"));
    // remove_all takes the inner folder as well. Left in place, the blocker would make the next
    // case's first run fail.
    fs::remove_all(Dir.BinData(C.Blocker));
  }
}

// The README's recipe for a folder of photos: GNU parallel, one output folder per picture.
TEST_F(SifraOptions, GnuParallelDecomposesAFolderLikeSingleRuns) {
  fs::create_directory(Dir.Path() / "photos");
  // These are pictures built into ImageMagick, so the test needs no image files of its own.
  const char* const Names[] = {"logo", "rose", "wizard"};
  for (const char* Name : Names) {
    // The "!" drops the aspect ratio and forces exactly 40 x 30, which the file size check below
    // depends on.
    const std::string Command = std::string("convert ") + Name + ": -resize 40x30! '" +
                                Dir.File(std::string("photos/") + Name + ".png") + "'";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
  }
  // {/.} is the file name without folder and extension, so photos/rose.png goes to results/rose,
  // while {} is the path as given. The first -j is the number of jobs, the second Sifra's threads.
  // parallel's exit status reports failed jobs, so --exit-zero is needed for completed runs to
  // count as successes.
  const std::string Command = "cd '" + Dir.Path().string() + "' && parallel --will-cite -j 3 '" +
                              Sifra + "' -j 1 --exit-zero -o 'results/{/.}' {} 1 ::: photos/*.png" +
                              " > parallel.out 2> parallel.err";
  ASSERT_EQ(std::system(Command.c_str()), 0) << ReadFile(Dir.File("parallel.err"));
  for (const char* Name : Names) {
    SCOPED_TRACE(Name);
    WorkFolder Single;
    fs::copy_file(Dir.File(std::string("photos/") + Name + ".png"), Single.File("p.png"));
    // This run uses the default thread count and the parallel ones a single thread, so equal files
    // also show that the count has no effect.
    ASSERT_EQ(RunIn(Single.Path(), Sifra, {"-o", "out", "p.png", "1"}).Status, 255);
    const fs::path Results = Dir.Path() / "results" / Name;
    for (const char* File : {"RbyL.bin", "GbyL.bin", "BbyL.bin", "LumOut_0.bin", "LumOut_1.bin"}) {
      const std::string Parallel = ReadFile((Results / File).string());
      // Eight bytes per pixel and eight more for the file: 8 + 8 * 30 * 40 = 9608.
      EXPECT_EQ(Parallel.size(), 8u + 8u * 30 * 40) << File;
      // EXPECT_TRUE around the comparison keeps a mismatch from printing both binary files.
      EXPECT_TRUE(Parallel == ReadFile(Single.File(std::string("out/") + File))) << File;
    }
    // One mode gives LumOut_0 and LumOut_1, so a further file would mean a wrong mode count.
    EXPECT_FALSE(fs::exists(Results / "LumOut_2.bin"));
    EXPECT_EQ(ReadRecord((Results / "decomposition.txt").string()).Values["picture"],
              std::string("photos/") + Name + ".png");
  }
}

}  // namespace
