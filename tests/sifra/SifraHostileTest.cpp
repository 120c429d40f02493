// The Sifra program on hostile inputs, each run in a working folder of its own: pictures as
// cameras and editors write them (XMP metadata, SVG, CMYK, CIELab, float files with NaN), files
// whose header announces a huge picture, pictures too flat for their mode count, and count words
// that are not counts. Each ends with the expected status and message, and leaves either a
// complete decomposition or nothing. Labelled "hostile" as well, so that the sanitizer build runs
// this table on its programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CompRow_Mat_double.h"
#include "DecompositionRecord.h"
#include "ExitCleanup.h"
#include "FolderState.h"
#include "Gridel.h"
#include "HostilePictures.h"
#include "ILUPreconditioner_double.h"
#include "MemoryNeeds.h"
#include "RunProgram.h"
#include "SifraTestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::string Sifra = SIFRA_PROGRAM;

// The files of a complete decomposition into Modes modes.
std::vector<std::string> Decomposition(int Modes) {
  std::vector<std::string> Files = {"BbyL.bin", "GbyL.bin", "RbyL.bin"};
  for (int k = 0; k <= std::max(Modes, 0); ++k)
    Files.push_back("LumOut_" + std::to_string(k) + ".bin");
  Files.push_back("decomposition.txt");
  Files.push_back("metadata.exv");
  std::sort(Files.begin(), Files.end());
  return Files;
}

std::vector<std::string> FilesIn(const fs::path& Folder) {
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(Folder)) Names.push_back(E.path().filename());
  std::sort(Names.begin(), Names.end());
  return Names;
}

class SifraHostile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Magick::InitializeMagick(nullptr); }
};

TEST_F(SifraHostile, EachInputEndsWithItsStatusMessageAndFiles) {
  const std::string TooFlat =
      "the lower envelope has no constraint, neither an extremum nor a random one: the picture "
      "is too small or too flat for that many modes.\n";
  const struct {
    const char* What;
    std::function<std::string(const WorkFolder&)> Make;  // returns the picture's name
    std::vector<std::string> Words;                      // after the picture
    int Status;
    std::string Err;  // standard error, or its start when ErrIsStart
    bool ErrIsStart;
    std::vector<std::string> Left;  // in output/BinData
  } Cases[] = {
      {"JPEG with XMP",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.jpg")); },
       {"1"},
       255,
       "",
       false,
       Decomposition(1)},
      {"PNG with XMP",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.png")); },
       {"1"},
       255,
       "",
       false,
       Decomposition(1)},
      {"SVG",
       [](const WorkFolder& D) { return hostile::RedSvg(D.File("in.svg")); },
       {"1"},
       255,
       "",
       false,
       Decomposition(1)},
      {"CMYK JPEG",
       [](const WorkFolder& D) {
         return hostile::RoseIn(Magick::CMYKColorspace, D.File("in.jpg"));
       },
       {"1"},
       255,
       "",
       false,
       Decomposition(1)},
      {"CIELab TIFF",
       [](const WorkFolder& D) { return hostile::RoseIn(Magick::LabColorspace, D.File("in.tif")); },
       {"1"},
       255,
       "",
       false,
       Decomposition(1)},
      {"PFM holding a NaN",
       [](const WorkFolder& D) {
         return hostile::PfmWith(D.File("in.pfm"), std::numeric_limits<float>::quiet_NaN());
       },
       {"1"},
       1,
       "Cannot read the picture \"in.pfm\": it holds NaN at row 1, column 2, not a finite "
       "number\n",
       false,
       {}},
      {"PFM holding an infinity",
       [](const WorkFolder& D) {
         return hostile::PfmWith(D.File("in.pfm"), std::numeric_limits<float>::infinity());
       },
       {"1"},
       1,
       "Cannot read the picture \"in.pfm\": it holds +infinity at row 1, column 2, not "
       "a finite number\n",
       false,
       {}},
      {"EXR holding a NaN",
       [](const WorkFolder& D) {
         return hostile::ExrWith(D.File("in.exr"), std::numeric_limits<float>::quiet_NaN());
       },
       {"1"},
       1,
       "Cannot read the picture \"in.exr\": it holds NaN at row 2, column 3, not a finite number\n",
       false,
       {}},
      {"constant 16 x 16 white, 6 modes",
       [](const WorkFolder& D) {
         Magick::Image("16x16", "white").write(D.File("white.png"));
         return D.File("white.png");
       },
       {"6"},
       1,
       "Cannot decompose \"white.png\": in sift 2 of mode 6 of 6, " + TooFlat,
       false,
       {}},
      {"one pixel high, 3 modes",
       [](const WorkFolder& D) {
         Magick::Image Rose("rose:");
         Rose.crop(Magick::Geometry(4, 1, 10, 10));
         Rose.page(Magick::Geometry(0, 0, 0, 0));
         Rose.write(D.File("row.png"));
         return D.File("row.png");
       },
       {"3"},
       1,
       "Cannot decompose \"row.png\": in sift 1 of mode 1 of 3, " + TooFlat,
       false,
       {}},
      {"31 modes",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.png")); },
       {"31"},
       1,
       "Sifra: the mode count 31 is more than the window of a mode can hold (it doubles "
       "with every mode); the largest accepted count is 30.\n",
       false,
       {}},
      {"2147483647 modes",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.png")); },
       {"2147483647"},
       1,
       "Sifra: the mode count 2147483647 is more than the window of a mode "
       "can hold (it doubles with every mode); the largest accepted count is 30.\n",
       false,
       {}},
      {"count abc",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.png")); },
       {"abc"},
       255,
       "Sifra: warning: the mode count \"abc\" is not a whole number; 1 mode is used\n",
       false,
       Decomposition(1)},
      {"count 3x",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.png")); },
       {"3x"},
       255,
       "Sifra: warning: the mode count \"3x\" is not a whole number; 3 modes are used\n",
       false,
       Decomposition(3)},
      {"count -1",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.png")); },
       {"-1"},
       255,
       "Sifra: warning: the mode count \"-1\" is negative; -1 is used: no mode is "
       "extracted, only the residue\n",
       false,
       Decomposition(0)},
      {"count 99999999999",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.png")); },
       {"99999999999"},
       255,
       "Sifra: warning: the mode count \"99999999999\" is too large for a "
       "whole number here; 1 mode is used\n",
       false,
       Decomposition(1)},
      {"FIFO as the picture (no writer: reading it would block for ever)",
       [](const WorkFolder& D) {
         EXPECT_EQ(::mkfifo(D.File("in.fifo").c_str(), 0600), 0);
         return D.File("in.fifo");
       },
       {"1"},
       1,
       "Cannot read the picture \"in.fifo\": it is a FIFO (named pipe), not a file\n",
       false,
       {}},
      {"a link to a device as the picture",
       [](const WorkFolder& D) {
         fs::create_symlink("/dev/zero", D.File("zero.png"));
         return D.File("zero.png");
       },
       {"1"},
       1,
       "Cannot read the picture \"zero.png\": it is a character device, not a file\n",
       false,
       {}},
      {"Linear without a count",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.png")); },
       {"Linear"},
       255,
       "Sifra: warning: the mode count \"Linear\" is not a whole number; 1 mode is used\n"
       "Sifra: warning: the word \"Linear\" stands where the mode count belongs, so it does "
       "not choose the domain: the log domain is used (the domain word comes after the "
       "count)\n",
       false,
       Decomposition(1)},
      {"LINEAR and a fourth word",
       [](const WorkFolder& D) { return hostile::RoseWithXmp(D.File("in.png")); },
       {"1", "LINEAR", "now"},
       255,
       "Sifra: warning: the domain word \"LINEAR\" is neither Linear nor linear: the log "
       "domain is used\n"
       "Sifra: warning: the word \"now\" is ignored: nothing is read after the domain word\n",
       false,
       Decomposition(1)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    WorkFolder Dir;
    Dir.MakeOutputFolder();
    const std::string Picture = fs::path(C.Make(Dir)).filename();
    std::vector<std::string> Args = {Picture};
    Args.insert(Args.end(), C.Words.begin(), C.Words.end());
    const RunResult R = RunIn(Dir.Path(), Sifra, Args);
    EXPECT_EQ(R.Status, C.Status) << R.Err;
    if (C.ErrIsStart)
      EXPECT_EQ(R.Err.substr(0, C.Err.size()), C.Err);
    else
      EXPECT_EQ(R.Err, C.Err);
    EXPECT_EQ(FilesIn(Dir.Path() / "output/BinData"), C.Left);
  }
}

// Runs into a folder that holds an earlier decomposition ("d", of rose.png with 1 mode): each
// ends with its status and message and leaves the folder as the table says, compared file by
// file with the folder before the run.
TEST_F(SifraHostile, OutputFoldersPicturesAndNamesBeforeAndAfter) {
  enum class After { AsBefore, NewDecomposition, Nothing };
  const struct {
    const char* What;
    std::function<void(const WorkFolder&)> Prepare;
    std::vector<std::string> Args;
    int Status;
    std::string Err;
    After Folder;
  } Cases[] = {
      {"the record as the picture",
       [](const WorkFolder&) {},
       {"-o", "d", "d/decomposition.txt", "1"},
       1,
       "Cannot decompose \"d/decomposition.txt\": it is d/decomposition.txt, a file this run "
       "replaces or removes. Copy the picture elsewhere first.\n",
       After::AsBefore},
      {"a mode file under another name as the picture",
       [](const WorkFolder& D) { fs::create_symlink("d/LumOut_1.bin", D.File("link.png")); },
       {"-o", "./d/", "link.png", "1"},
       1,
       "Cannot decompose \"link.png\": it is ./d/LumOut_1.bin, a file this run replaces or "
       "removes. Copy the picture elsewhere first.\n",
       After::AsBefore},
      {"a folder as the picture",
       [](const WorkFolder& D) { fs::create_directory(D.File("pics")); },
       {"-o", "d", "pics", "1"},
       1,
       "Cannot read the picture \"pics\": it is a folder, not a picture\n",
       After::AsBefore},
      {"a dangling link as -o",
       [](const WorkFolder& D) { fs::create_symlink("gone", D.File("dangling")); },
       {"-o", "dangling", "rose.png", "1"},
       1,
       "Cannot create the output folder dangling: it is a symbolic link to gone, which does not "
       "exist\n",
       After::AsBefore},
      {"a staging folder left by a killed run",
       [](const WorkFolder& D) {
         fs::create_directory(D.File("d/.sifra-run-killed"));
         std::ofstream(D.File("d/.sifra-run-killed/RbyL.bin")) << "half";
       },
       {"-o", "d", "logo.png", "2"},
       255,
       "",
       After::NewDecomposition},
      {"a newline in the picture's name",
       [](const WorkFolder& D) { fs::copy_file(D.File("logo.png"), D.File("two\nmodes = 9.png")); },
       {"-o", "d", "two\nmodes = 9.png", "2"},
       255,
       "",
       After::NewDecomposition},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    WorkFolder Dir;
    Magick::Image Rose("rose:");
    Rose.write(Dir.File("rose.png"));
    Magick::Image Logo("logo:");
    Logo.resize(Magick::Geometry("40x30!"));
    Logo.write(Dir.File("logo.png"));
    ASSERT_EQ(RunIn(Dir.Path(), Sifra, {"-o", "d", "rose.png", "1"}).Status, 255);
    C.Prepare(Dir);
    const FolderState Before = StateOf(Dir.Path() / "d");
    const RunResult R = RunIn(Dir.Path(), Sifra, C.Args);
    EXPECT_EQ(R.Status, C.Status) << R.Err;
    EXPECT_EQ(R.Err, C.Err);
    const FolderState Now = StateOf(Dir.Path() / "d");
    if (C.Folder == After::AsBefore) {
      EXPECT_TRUE(Now == Before) << NamesIn(Now);
    }
    if (C.Folder == After::NewDecomposition) {
      EXPECT_EQ(FilesIn(Dir.Path() / "d"), Decomposition(2));
      const auto Record = ReadDecompositionRecord(Dir.File("d"));
      ASSERT_TRUE(Record.has_value());
      EXPECT_EQ(Record->Picture, C.Args[2]);
      EXPECT_EQ(Record->Modes, 2);
      // Every key the writer writes, and no line forged by the picture's name.
      EXPECT_EQ(Record->Values.size(), ParseRecordText(RecordText({})).Values.size());
    }
  }
}

// A second run into a folder while a first one holds it is refused before it reads or writes
// anything, naming the folder; the first one's decomposition ends whole.
TEST_F(SifraHostile, ASecondRunIntoABusyFolderIsRefusedAndTheFirstEndsWhole) {
  WorkFolder Dir;
  Magick::Image Big("logo:");
  Big.resize(Magick::Geometry("160x120!"));
  Big.write(Dir.File("big.png"));
  Magick::Image Rose("rose:");
  Rose.write(Dir.File("rose.png"));
  ASSERT_EQ(RunIn(Dir.Path(), Sifra, {"-o", "alone", "big.png", "2"}).Status, 255);

  // The first run is started in the background; the second starts once the first has made its
  // staging folder, which it does right after taking the lock.
  const std::string Script =
      "\"$0\" -j 2 -o d big.png 2 > first.out 2> first.err & first=$!; "
      "while ! ls -a d 2>/dev/null | grep -q sifra-run; do sleep 0.01; done; "
      "\"$0\" -o d rose.png 1 > second.out 2> second.err; echo $? > second.status; "
      "wait $first; echo $? > first.status";
  ASSERT_EQ(RunIn(Dir.Path(), "/bin/sh", {"-c", Script, Sifra}).Status, 0);
  EXPECT_EQ(ReadFile(Dir.File("first.status")), "255\n") << ReadFile(Dir.File("first.err"));
  EXPECT_EQ(ReadFile(Dir.File("second.status")), "1\n");
  EXPECT_EQ(ReadFile(Dir.File("second.out")), "");
  EXPECT_EQ(ReadFile(Dir.File("second.err")),
            "Cannot decompose into d: another Sifra run is writing its decomposition there. Wait "
            "until it has ended, or choose another folder with -o.\n");
  // The folder holds the first run's decomposition, the same as a run alone, and nothing else.
  EXPECT_EQ(FilesIn(Dir.Path() / "d"), Decomposition(2));
  for (const auto& Name : Decomposition(2)) {
    if (Name == "decomposition.txt") continue;
    EXPECT_TRUE(ReadFile(Dir.File("d/" + Name)) == ReadFile(Dir.File("alone/" + Name))) << Name;
  }
  EXPECT_EQ(ReadDecompositionRecord(Dir.File("d"))->Picture, "big.png");
}

// A run that fills the disk over an earlier decomposition leaves that decomposition as it was.
// Needs a small tmpfs, which only root may mount.
TEST_F(SifraHostile, AFullDiskLeavesTheEarlierDecompositionAsItWas) {
  WorkFolder Dir;
  const std::string Mount = Dir.File("small");
  fs::create_directory(Mount);
  const std::string MountCommand = "mount -t tmpfs -o size=512k tmpfs '" + Mount + "' 2> /dev/null";
  if (std::system(MountCommand.c_str()) != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (not root, or no permission)";
  struct Unmount {
    std::string Path;
    ~Unmount() { (void)std::system(("umount '" + Path + "'").c_str()); }
  } Guard{Mount};
  Magick::Image Small("rose:");
  Small.resize(Magick::Geometry("40x30!"));
  Small.write(Dir.File("small.png"));
  Magick::Image Big("logo:");
  Big.resize(Magick::Geometry("200x150!"));
  Big.write(Dir.File("big.png"));
  ASSERT_EQ(RunIn(Dir.Path(), Sifra, {"-o", "small/d", "small.png", "2"}).Status, 255);
  const FolderState Before = StateOf(Mount);
  const RunResult R = RunIn(Dir.Path(), Sifra, {"-o", "small/d", "big.png", "1"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_NE(R.Err.find(": No space left on device"), std::string::npos) << R.Err;
  const FolderState After = StateOf(Mount);
  EXPECT_TRUE(After == Before) << NamesIn(After);
}

// A picture the image library's resource policy refuses (here through its environment
// variables) says which limits refused it, and nothing is written.
TEST_F(SifraHostile, APictureTheResourcePolicyRefusesSaysWhichLimit) {
  const struct {
    const char* Limits;
    std::string Says;
  } Cases[] = {
      {"MAGICK_WIDTH_LIMIT=10",
       "loads no picture wider than its width limit (10 pixels) or higher than its height limit"},
      {"MAGICK_MEMORY_LIMIT=1KiB MAGICK_DISK_LIMIT=1KiB",
       "gives the picture's pixels at most its memory limit (1024 bytes) and its disk limit (1024 "
       "bytes)"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Limits);
    WorkFolder Dir;
    Dir.MakeOutputFolder();
    hostile::RoseWithXmp(Dir.File("in.png"));
    const RunResult R = RunIn(Dir.Path(), "/bin/sh",
                              {"-c", std::string(C.Limits) + " exec \"$0\" in.png 1", Sifra});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "Error loading in.png\n");
    EXPECT_NE(R.Err.find("Cannot read the picture \"in.png\": "), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("; ImageMagick's resource policy ("), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find(C.Says), std::string::npos) << R.Err;
    EXPECT_TRUE(FilesIn(Dir.Path() / "output/BinData").empty());
  }
}

// A JPEG whose frame header announces a picture far beyond this machine's memory is refused from
// the header, before it is decoded, with both figures.
TEST_F(SifraHostile, APictureTooLargeForTheMachineIsRefusedBeforeItStarts) {
  const double Need = DecompositionBytes(16000, 16000, 1);
  if (PhysicalMemoryBytes() >= Need) GTEST_SKIP() << "this machine could decompose it";
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  hostile::JpegAnnouncing(Dir.File("huge.jpg"), 16000, 16000);
  const RunResult R = RunIn(Dir.Path(), Sifra, {"huge.jpg", "1"});
  EXPECT_EQ(R.Status, 1);
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(R.Err,
            "Cannot decompose \"huge.jpg\": the picture is 16000 x 16000 pixels and its "
            "decomposition into 1 mode needs about " +
                ByteText(Need) + " of memory, more than the " + ByteText(PhysicalMemoryBytes()) +
                " this machine has.\n");
  EXPECT_TRUE(FilesIn(Dir.Path() / "output/BinData").empty());
}

// Memory that runs out during the run (here a limit on the process's address space) is reported
// with the picture's size and the estimate, and the ratio grids already written are removed.
TEST_F(SifraHostile, RunningOutOfMemoryIsReportedAndLeavesNothing) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  hostile::JpegAnnouncing(Dir.File("big.jpg"), 3000, 2000);
  const RunResult R =
      RunIn(Dir.Path(), "/bin/sh",
            {"-c", "ulimit -v 1000000 && exec \"$0\" \"$@\"", Sifra, "big.jpg", "1"});
  EXPECT_EQ(R.Status, 1) << R.Err;
  const std::string Report =
      "Cannot decompose \"big.jpg\": not enough memory; the picture is 3000 "
      "x 2000 pixels and its decomposition into 1 mode needs about " +
      ByteText(DecompositionBytes(3000, 2000, 1)) + " of memory.\n";
  ASSERT_GE(R.Err.size(), Report.size()) << R.Err;
  EXPECT_EQ(R.Err.substr(R.Err.size() - Report.size()), Report);
  // The ratio grids were written before the decomposition ran out.
  EXPECT_NE(R.Out.find("Writing ./output/BinData/BbyL.bin of size 2000 x 3000"), std::string::npos);
  EXPECT_TRUE(FilesIn(Dir.Path() / "output/BinData").empty());
}

// Standard output whose reader has gone (Sifra ... | head -1) ends nothing: the run completes,
// and the lost lines are said once on standard error.
TEST_F(SifraHostile, AClosedStandardOutputIsSaidOnceAndTheRunCompletes) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  hostile::RoseWithXmp(Dir.File("in.png"));
  int Pipe[2];
  ASSERT_EQ(::pipe(Pipe), 0);
  ::close(Pipe[0]);  // no reader from the start
  const std::string ErrFile = (Dir.Path() / "stderr.txt").string();
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    const int Err = ::open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Err < 0 || ::chdir(Dir.Path().c_str()) != 0) ::_exit(120);
    ::dup2(Pipe[1], 1);
    ::dup2(Err, 2);
    ::execl(Sifra.c_str(), Sifra.c_str(), "in.png", "2", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(Pipe[1]);
  int WaitStatus = 0;
  ASSERT_EQ(::waitpid(Pid, &WaitStatus, 0), Pid);
  ASSERT_TRUE(WIFEXITED(WaitStatus)) << "ended by signal " << WTERMSIG(WaitStatus);
  EXPECT_EQ(WEXITSTATUS(WaitStatus), 255);
  EXPECT_EQ(ReadFile(ErrFile),
            "Sifra: warning: standard output could not be written (its reader may have closed "
            "it); the lines after that point are lost, the run went on\n");
  EXPECT_EQ(FilesIn(Dir.Path() / "output/BinData"), Decomposition(2));
}

// The sparse library ends the process itself on a fatal report (here the zero pivot of a real
// factorisation): its message and status 1 stay, and what the run wrote before is gone.
TEST_F(SifraHostile, ASparseLibraryExitRemovesWhatTheRunWrote) {
  WorkFolder Dir;
  const fs::path Folder = Dir.Path() / "made" / "d";
  const auto RunUntilTheLibraryEnds = [&] {
    OutputFiles Output(OutputLayout::ChosenFolder(Folder.string()));
    if (!Output.PrepareFolder() || !Output.WriteGrid(Gridel(2, 3), Output.Layout().ModeFile(0)))
      std::_Exit(7);
    const CleanupOnExit Guard(Output);
    // [[1, 1], [1, 1]]: the second pivot is 1 - 1 x 1 = 0.
    double Values[] = {1, 1, 1, 1};
    int Columns[] = {0, 1, 0, 1};
    int Rows[] = {0, 2, 4};
    const CompRow_ILUPreconditioner_double Factors(
        CompRow_Mat_double(2, 2, 4, Values, Rows, Columns));
  };
  EXPECT_EXIT(RunUntilTheLibraryEnds(), ::testing::ExitedWithCode(1),
              "^Error in ILU -- zero pivot in row 1\\.\n$");
  EXPECT_FALSE(fs::exists(Dir.Path() / "made")) << "the folders the run made are gone too";
}

// A team the system cannot start (here 1024 threads' stacks under a limit on the address
// space) is refused with both counts before anything is written, instead of the OpenMP
// runtime ending the process at the first parallel region.
TEST_F(SifraHostile, ThreadsThatCannotStartAreRefusedBeforeTheRun) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  // 1024 threads' default stacks, and 8 threads with the runtime's stacks set to 200 MiB.
  const struct {
    const char* Threads;
    const char* Stack;
  } Cases[] = {{"1024", ""}, {"8", "OMP_STACKSIZE=200M"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Threads);
    WorkFolder Dir;
    Dir.MakeOutputFolder();
    hostile::RoseWithXmp(Dir.File("in.png"));
    const RunResult R =
        RunIn(Dir.Path(), "/bin/sh",
              {"-c", std::string("ulimit -v 1000000 && exec env ") + C.Stack + " \"$0\" \"$@\"",
               Sifra, "-j", C.Threads, "in.png"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "");
    const std::string Start = std::string("Sifra: cannot start ") + C.Threads + " threads: only ";
    EXPECT_EQ(R.Err.substr(0, Start.size()), Start) << R.Err;
    EXPECT_NE(R.Err.find(" could run at once ("), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("); use -j "), std::string::npos) << R.Err;
    EXPECT_TRUE(FilesIn(Dir.Path() / "output/BinData").empty());
  }
}

// Metadata changes nothing: the JPEG with XMP gives the files of the same JPEG without it.
TEST_F(SifraHostile, XmpMetadataLeavesTheDecompositionAsItIs) {
  WorkFolder Dir;
  Dir.MakeOutputFolder();
  hostile::RoseWithXmp(Dir.File("xmp.jpg"));
  Magick::Image("rose:").write(Dir.File("plain.jpg"));
  std::vector<std::string> Digests[2];
  for (int i = 0; i < 2; ++i) {
    const RunResult R = RunIn(Dir.Path(), Sifra, {i == 0 ? "xmp.jpg" : "plain.jpg", "2"});
    ASSERT_EQ(R.Status, 255) << R.Err;
    for (const char* F :
         {"RbyL.bin", "GbyL.bin", "BbyL.bin", "LumOut_0.bin", "LumOut_1.bin", "LumOut_2.bin"})
      Digests[i].push_back(Digest(Dir.BinData(F)));
  }
  EXPECT_EQ(Digests[0], Digests[1]);
}

}  // namespace
