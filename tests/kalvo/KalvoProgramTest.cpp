// The Kalvo program as a process: its messages and exit statuses, a failed load ending with
// status 1, and a window that comes up titled "Recompose Images" and stays up.
// Nothing waits for a set time: a run is waited for until it ends, a window until it is shown.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DecompositionFiles.h"
#include "FileContents.h"
#include "Gridel.h"
#include "KalvoUsageText.h"
#include "OwnWindow.h"
#include "SpoiledGrids.h"
#include "TempFolder.h"

namespace {

struct Outcome {
  int status = -1;  // exit status, or -1 when killed or still running
  std::string out, err;
};

class KalvoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (xvfb-run -a)";
    folder_.emplace("kalvo_program");
    dir_ = folder_->Path().string();
  }
  void TearDown() override { folder_.reset(); }

  void WriteDecomposition(int modes, int rows = 6, int cols = 8) {
    ASSERT_TRUE(WriteDecompositionFiles(
        dir_, rows, cols, modes, [](int, int r, int c) { return 0.5 + 0.05 * (r + c); },
        [](int k, int r, int c) { return -0.3 + 0.1 * k + 0.01 * r * c; }));
  }

  // Forks Kalvo with args in dir_, its streams going to out_ and err_; -1 (and a failure)
  // when no process could be made.
  pid_t Spawn(const std::vector<std::string>& args) {
    out_ = dir_ + "/stdout.txt";
    err_ = dir_ + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      if (noDisplay_) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
      }
      if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
      if (chdir(dir_.c_str()) != 0) _exit(100);
      if (!std::freopen(out_.c_str(), "w", stdout) || !std::freopen(err_.c_str(), "w", stderr))
        _exit(101);
      std::vector<char*> argv = {const_cast<char*>("Kalvo")};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(KALVO_BIN, argv.data());
      _exit(102);
    }
    if (pid < 0) ADD_FAILURE() << "cannot start Kalvo: " << std::strerror(errno);
    return pid;
  }

  // Starts Kalvo with args in dir_ and waits for its end. A run that stays up is a hang here:
  // ctest's timeout ends it, however long a loaded machine takes to get Kalvo going.
  Outcome Run(const std::vector<std::string>& args) {
    const pid_t pid = Spawn(args);
    if (pid < 0) return Outcome();
    int wstatus = 0;
    Outcome run;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    run.out = ReadFile(out_);
    run.err = ReadFile(err_);
    return run;
  }

  // Starts Kalvo with args in dir_ and waits until the window of that very process (other
  // tests show windows of the same title on the same X server) is on the screen, or until
  // Kalvo ends. Then runs whileUp with the window's id in place of every "%w", notes whether
  // Kalvo was still up after it, and ends Kalvo. Nothing here is timed: the window comes up as
  // fast as the machine allows.
  Outcome StartAndClose(const std::vector<std::string>& args, const std::string& whileUp) {
    const pid_t pid = Spawn(args);
    if (pid < 0) return Outcome();
    int wstatus = 0;
    bool ended = false;
    std::string window;
    const OwnWindowFinder finder;
    EXPECT_TRUE(finder.Ok()) << "cannot open the display";
    while (!(ended = waitpid(pid, &wstatus, WNOHANG) == pid) && finder.Ok()) {
      window = finder.Find(pid, "Recompose Images");
      if (!window.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      std::string command = whileUp;
      for (std::size_t at; (at = command.find("%w")) != std::string::npos;)
        command.replace(at, 2, window);
      whileUpStatus_ = std::system(command.c_str());
      ended = waitpid(pid, &wstatus, WNOHANG) == pid;
    }
    Outcome run;
    if (!ended) {
      kill(pid, SIGTERM);
      waitpid(pid, &wstatus, 0);
    } else if (WIFEXITED(wstatus)) {
      run.status = WEXITSTATUS(wstatus);
    }
    stillUp_ = !ended;
    run.out = ReadFile(out_);
    run.err = ReadFile(err_);
    return run;
  }

  std::string out_, err_;
  bool noDisplay_ = false;  // Kalvo starts without DISPLAY and WAYLAND_DISPLAY
  std::string display_;     // when set, the DISPLAY Kalvo starts with
  std::optional<TempFolder> folder_;
  std::string dir_;
  bool stillUp_ = false;
  int whileUpStatus_ = -1;
};

TEST_F(KalvoProgram, CommandLineMessagesAndStatuses) {
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 1);
  EXPECT_EQ(help.out, kKalvoUsage);
  EXPECT_EQ(help.err, "");
  const Outcome bad = Run({"-pdir"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "No value following switch p on command line\n");
  // Qt's own options are refused: -style is five short switches, s among them without a value.
  const Outcome qt = Run({"-p", ".", "-style", "fusion"});
  EXPECT_EQ(qt.status, 1);
  EXPECT_EQ(qt.err, "No value following switch s on command line\n");
  const Outcome qt2 = Run({"-p", ".", "--style", "fusion"});
  EXPECT_EQ(qt2.status, 1);
  EXPECT_EQ(qt2.err, "Unused arguments\n");
}

TEST_F(KalvoProgram, AFailedLoadEndsWithStatus1) {
  WriteDecomposition(2);
  Gridel odd(3, 3);
  ASSERT_TRUE(odd.BinaryWrite(dir_ + "/LumOut_1.bin"));
  const Outcome run = Run({"-p", dir_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Reading images.\nReading " + dir_ + "/LumOut_0.bin\nReading " + dir_ +
                         "/LumOut_1.bin\nException never handled: incompatible sizes\n");
  EXPECT_NE(run.err.find(dir_ + "/LumOut_1.bin is 3 x 3 but " + dir_ +
                         "/RbyL.bin is 6 x 8 (rows x columns).\n"),
            std::string::npos)
      << run.err;
}

// Grid files no decomposition writes, as a damaged disk or a hostile user hands them over: each
// is refused at load with the file and the first bad element (or, for sizes, both files), status
// 1, before the window could trap on them.
TEST_F(KalvoProgram, HostileGridsAreRefusedAtLoad) {
  const double inf = std::numeric_limits<double>::infinity();
  const SpoiledElement cases[] = {
      {"LumOut_1.bin", std::numeric_limits<double>::quiet_NaN(), "NaN, not a finite number"},
      {"LumOut_1.bin", kSignallingNaN, "a signalling NaN, not a finite number"},
      {"LumOut_0.bin", inf, "+infinity, not a finite number"},
      {"GbyL.bin", -inf, "-infinity, not a finite number"},
      {"RbyL.bin", kSignallingNaN, "a signalling NaN, not a finite number"},
      {"LumOut_0.bin", 2e38, "2e+38, beyond the largest magnitude the equalizer takes (1e+20)"},
      {"BbyL.bin", -0.5, "-0.5, and a colour ratio cannot be negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File + (" " + c.Fault));
    WriteDecomposition(2);
    ASSERT_TRUE(SpoilElement(dir_ + "/" + c.File, c.Value));
    const Outcome run = Run({"-p", dir_});
    EXPECT_EQ(run.status, 1);
    const std::string last = "Exception never handled: cannot load " + dir_ + "/" + c.File +
                             ": the element at row 1, column 3 is " + c.Fault + ".\n";
    ASSERT_GE(run.out.size(), last.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
  }
}

// The grids are read and checked before the display is opened: a refused folder gets the same
// words and status where no X server can be reached.
TEST_F(KalvoProgram, ARefusedFolderNeedsNoDisplay) {
  WriteDecomposition(2);
  ASSERT_TRUE(SpoilElement(dir_ + "/LumOut_1.bin", std::numeric_limits<double>::quiet_NaN()));
  noDisplay_ = true;
  const Outcome run = Run({"-p", dir_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Reading images.\nReading " + dir_ + "/LumOut_0.bin\nReading " + dir_ +
                         "/LumOut_1.bin\nException never handled: cannot load " + dir_ +
                         "/LumOut_1.bin: the element at row 1, column 3 is NaN, not a finite "
                         "number.\n");
  EXPECT_EQ(run.err, "");
  ASSERT_TRUE(Gridel(6, 9).BinaryWrite(dir_ + "/BbyL.bin"));
  const Outcome sizes = Run({"-p", dir_});
  EXPECT_EQ(sizes.status, 1);
  EXPECT_EQ(sizes.out, "Reading images.\nException never handled: incompatible sizes\n");
  EXPECT_EQ(sizes.err,
            dir_ + "/RbyL.bin is 6 x 8 but " + dir_ + "/BbyL.bin is 6 x 9 (rows x columns).\n");
}

// Without an X server the window is refused with a message before Qt could abort (SIGABRT):
// whether the window was asked for by default, by an empty -o, or with a display that is gone.
TEST_F(KalvoProgram, NoDisplayIsRefusedWithAMessage) {
  WriteDecomposition(2);
  const std::string refusal = "Kalvo: no display: use -o FILE to apply without a window\n";
  noDisplay_ = true;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-p", dir_}, {"-p", dir_, "-o", ""}}) {
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, 1) << args.size();
    EXPECT_EQ(run.err, refusal);
  }
  noDisplay_ = false;
  display_ = ":4093";
  const Outcome gone = Run({"-p", dir_});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, refusal);
}

// A headless run whose standard output has no reader (Kalvo -o ... | head -1) writes both of
// its files and says once that its lines were lost, instead of dying of SIGPIPE between them.
TEST_F(KalvoProgram, AClosedStandardOutputEndsNoHeadlessRun) {
  WriteDecomposition(2);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  close(pipeEnds[0]);
  const std::string errFile = dir_ + "/stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0 || !std::freopen(errFile.c_str(), "w", stderr)) _exit(101);
    dup2(pipeEnds[1], 1);
    execl(KALVO_BIN, "Kalvo", "-p", ".", "-o", "k.png", "--save-settings", "k.kalvo",
          static_cast<char*>(nullptr));
    _exit(102);
  }
  close(pipeEnds[1]);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  const std::string lost =
      "Kalvo: warning: standard output could not be written (its reader may have closed it); "
      "the lines after that point are lost, the run went on\n";
  const std::string err = ReadFile(errFile);
  ASSERT_GE(err.size(), lost.size()) << err;
  EXPECT_EQ(err.substr(err.size() - lost.size()), lost) << "said once, at the end";
  EXPECT_FALSE(ReadFile(dir_ + "/k.png").empty());
  EXPECT_FALSE(ReadFile(dir_ + "/k.kalvo").empty());
}

// A mode file cut short is refused by the window as by -o, before the display is opened, not
// taken for the end of the modes (the mode before it shown as the residue).
TEST_F(KalvoProgram, ADamagedModeFileIsRefusedNotTakenForTheEnd) {
  WriteDecomposition(3);
  std::filesystem::resize_file(dir_ + "/LumOut_1.bin", 100);
  noDisplay_ = true;
  const Outcome run = Run({"-p", dir_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Reading images.\nReading " + dir_ +
                         "/LumOut_0.bin\nException never handled: cannot read mode file " + dir_ +
                         "/LumOut_1.bin: 100 bytes where a 6 x 8 grid takes 392\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(KalvoProgram, IncompatibleSizesNameBothFilesOnStandardError) {
  WriteDecomposition(2);
  ASSERT_TRUE(Gridel(6, 9).BinaryWrite(dir_ + "/BbyL.bin"));
  const Outcome run = Run({"-p", dir_});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Reading images.\nException never handled: incompatible sizes\n");
  EXPECT_NE(run.err.find(dir_ + "/RbyL.bin is 6 x 8 but " + dir_ +
                         "/BbyL.bin is 6 x 9 (rows x columns).\n"),
            std::string::npos)
      << run.err;
}

TEST_F(KalvoProgram, TheWindowComesUpAndStaysUp) {
  WriteDecomposition(3);
  // The window is found by its title and its process; its picture is taken while it is up.
  const std::string shot = dir_ + "/window.png";
  const Outcome run = StartAndClose({"-p", dir_}, "import -window %w '" + shot + "'");
  EXPECT_TRUE(stillUp_) << "ended early: " << run.out << run.err;
  EXPECT_EQ(whileUpStatus_, 0) << "no picture of the window titled Recompose Images";
  EXPECT_GT(ReadFile(shot).size(), 0u);
  ASSERT_GE(run.out.size(), 20u) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - 20), "Building interface.\n");
}

TEST_F(KalvoProgram, TheDefaultPathIsTheWorkingFolder) {
  WriteDecomposition(1);
  const Outcome run = StartAndClose({}, "true");
  EXPECT_TRUE(stillUp_) << run.out << run.err;
  EXPECT_EQ(
      run.out,
      "Reading images.\nReading ./LumOut_0.bin\nReading ./LumOut_1.bin\nBuilding interface.\n");
}

}  // namespace
