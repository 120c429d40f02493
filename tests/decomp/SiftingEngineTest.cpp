// The sifting engine with the real envelope fitting. The fitting draws from the never-seeded
// rand() and alternates its statistics window with a process-wide call counter, so results that
// depend on them are produced in fresh child processes (re-executions of this binary), written
// as grid files, and compared bit for bit by the test process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EMDecomposer2D.h"
#include "Gridel.h"
#include "NHLSOpt.h"

namespace fs = std::filesystem;

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

Gridel Waves(int Rows, int Cols) {
  Gridel G(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c)
      G(r, c) = std::sin(0.9 * r + 0.3) * std::cos(0.7 * c) + 0.1 * ((r * 13 + c * 7) % 5);
  return G;
}

// Waves with a flat 5 x 5 patch holding one bump of 1e-6 at its centre (Row0 + 2, Col0 + 2),
// which must lie in the detector's interior. The bump and its flat neighbours are extrema for
// the engine's initial detection (threshold 1e-8 of the range) but not for the fitting's own
// (1e-5 of the range), so only the initial marks constrain them.
Gridel WavesWithFaintBump(int Rows, int Cols, int Row0, int Col0) {
  Gridel G = Waves(Rows, Cols);
  for (int r = Row0; r < Row0 + 5; ++r)
    for (int c = Col0; c < Col0 + 5; ++c) G(r, c) = 0.25;
  G(Row0 + 2, Col0 + 2) += 1e-6;
  return G;
}

// Quarters, so that the sums of the mean-envelope test are exact.
Gridel Bumpy(int Rows, int Cols) {
  Gridel G(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) G(r, c) = ((r * 5 + c * 3) % 7) * 0.25 - 0.5;
  return G;
}

bool Same(const Gridel& X, const Gridel& Y) {
  if (X.NRows() != Y.NRows() || X.NCols() != Y.NCols()) return false;
  for (int r = 0; r < X.NRows(); ++r)
    for (int c = 0; c < X.NCols(); ++c)
      if (!(X(r, c) == Y(r, c))) return false;
  return true;
}

// ---- Child processes -------------------------------------------------------------------------

// A folder shared by a test and its child processes. The test process creates it and passes it
// on through the environment; a child, which re-runs the test body up to its own statement,
// finds it there instead of creating another one. Children end with std::exit, so only the test
// process removes the folder.
class SharedFolder {
 public:
  explicit SharedFolder(const std::string& Test) : _Var("DECOMP_ENGINE_TESTS_DIR_" + Test) {
    if (const char* Dir = std::getenv(_Var.c_str())) {
      _Path = Dir;
      return;
    }
    std::string Pattern =
        (fs::temp_directory_path() / ("decomp_engine_" + Test + "_XXXXXX")).string();
    if (!::mkdtemp(Pattern.data())) return;
    ::setenv(_Var.c_str(), Pattern.c_str(), 1);
    _Path = Pattern;
  }
  ~SharedFolder() {
    if (_Path.empty()) return;
    ::unsetenv(_Var.c_str());
    fs::remove_all(_Path);
  }
  SharedFolder(const SharedFolder&) = delete;
  SharedFolder& operator=(const SharedFolder&) = delete;
  const fs::path& Path() const { return _Path; }

 private:
  std::string _Var;
  fs::path _Path;
};

// The progress lines of a few dozen fits are of no use in a child.
void SilenceStdout() {
  std::fflush(stdout);
  const int Null = ::open("/dev/null", O_WRONLY);
  if (Null < 0) return;
  ::dup2(Null, 1);
  ::close(Null);
}

fs::path GridFile(const fs::path& Dir, const std::string& Side, int i) {
  return Dir / (Side + "_" + std::to_string(i) + ".bin");
}

// Writes Grids as Side_0.bin, Side_1.bin, ... and ends the child: status 0 when all were written.
[[noreturn]] void WriteAndExit(const fs::path& Dir, const std::string& Side,
                               const std::vector<Gridel>& Grids) {
  bool Ok = true;
  for (std::size_t i = 0; i < Grids.size(); ++i)
    Ok = Grids[i].BinaryWrite(GridFile(Dir, Side, static_cast<int>(i)).string()) && Ok;
  std::exit(Ok ? 0 : 1);
}

// One line per fit: window size, then 1 for the 5 x 5 statistics window and 0 for the 3 x 3 one.
bool WriteReports(const fs::path& File, const std::vector<FitReport>& Reports) {
  std::ofstream Out(File);
  for (const FitReport& R : Reports) Out << R.KSize << ' ' << (R.WideWindow ? 1 : 0) << '\n';
  return static_cast<bool>(Out);
}

std::string ReadFile(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Number of consecutive grid files Side_0.bin, Side_1.bin, ... in Dir.
int CountGrids(const fs::path& Dir, const std::string& Side) {
  int i = 0;
  while (fs::exists(GridFile(Dir, Side, i))) ++i;
  return i;
}

// True when both sides wrote the same number of grid files, identical byte for byte.
bool SameFiles(const fs::path& Dir, const std::string& SideA, const std::string& SideB) {
  const int Count = CountGrids(Dir, SideA);
  if (Count == 0 || Count != CountGrids(Dir, SideB)) return false;
  for (int i = 0; i < Count; ++i)
    if (ReadFile(GridFile(Dir, SideA, i)) != ReadFile(GridFile(Dir, SideB, i))) return false;
  return true;
}

// ---- The sequence of fits written out by hand --------------------------------------------------

// How a hand-written run departs from the engine's sequence of fits (all false or default: no
// departure). Each departure is a plausible fault of the engine.
struct Departure {
  const char* Name;
  bool ExtremaFromSignal = false;  // detect on the current signal instead of the run's input
  bool NoInitialMarks = false;     // the first fit without the initial marks
  bool MarksEveryFit = false;      // the initial marks handed to every fit
  bool MarksOnly = false;
  int Leniency = 0;
  double Alpha = 1.0;
  bool SubtractMean = false;  // a sift subtracts the mean envelope instead of taking it
};

// The modes and the residue of NumModes modes from direct calls of the real fitting: initial
// marks from the window-3 detection with threshold 1e-8 of the range, given to the first fit
// only; windows 3, 3, 5, 5, 9, 9, ...; each sift replaces the signal by its mean envelope; each
// mode is the residue before minus the residue after its two sifts.
std::vector<Gridel> FitByHand(const Gridel& Input, int NumModes, const Departure& Dep) {
  const int Rows = Input.NRows(), Cols = Input.NCols();
  ExtremumList Mins, Maxs;
  Input.StationaryPointsStatistical(Mins, Maxs, 1e-8 * Input.GetDR(), 3, 0);
  Gridel InitialMin(Rows, Cols), InitialMax(Rows, Cols);
  for (const auto& P : Mins) InitialMin(P) = -1.0;
  for (const auto& P : Maxs) InitialMax(P) = 1.0;
  const Gridel NoMarks(Rows, Cols);

  std::vector<Gridel> Results;
  Gridel R(Input);
  int Fit = 0;
  for (int k = 1, K = 3; k <= NumModes; ++k, K = 2 * K - 1) {
    Gridel H(R);
    for (int s = 1; s <= 2; ++s, ++Fit) {
      const bool Marked = Dep.MarksEveryFit || (Fit == 0 && !Dep.NoInitialMarks);
      Gridel Lower(0, 0), Upper(0, 0);
      NHLSMinMaxModifExtrema(H, Lower, Upper, Marked ? InitialMin : NoMarks,
                             Marked ? InitialMax : NoMarks, Dep.ExtremaFromSignal ? H : Input,
                             Dep.Alpha, K, Dep.Leniency, Dep.MarksOnly);
      Gridel M(Rows, Cols);
      for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) M(r, c) = (Lower(r, c) + Upper(r, c)) * 0.5;
      if (Dep.SubtractMean)
        H -= M;
      else
        H = M;
    }
    Gridel D(R);
    D -= H;
    Results.push_back(D);
    R = H;
  }
  Results.push_back(R);
  return Results;
}

const Departure Faithful{"faithful"};

const Departure Departures[] = {
    {"extrema from the current signal", true},
    {"no initial marks", false, true},
    {"initial marks at every fit", false, false, true},
    {"marks only", false, false, false, true},
    {"leniency 1", false, false, false, false, 1},
    {"alpha 0.5", false, false, false, false, 0, 0.5},
    {"sift subtracts the mean envelope", false, false, false, false, 0, 1.0, true},
};

// ---- Tests ---------------------------------------------------------------------------------

TEST(SiftingEngineFreshProcess, ThreeModesMatchDirectCallsOfTheFitting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the binary: untouched rand()
  const SharedFolder Folder("three_modes");
  const fs::path& Dir = Folder.Path();
  ASSERT_FALSE(Dir.empty());
  const Gridel Input = WavesWithFaintBump(9, 11, 2, 5);

  EXPECT_EXIT(
      {
        SilenceStdout();
        EMDecomposer2D Engine;
        std::vector<FitReport> Reports;
        Engine.RunDecomposition(Input, 3, &Reports);
        if (!WriteReports(Dir / "reports.txt", Reports)) std::exit(1);
        WriteAndExit(Dir, "engine", Engine.Modes);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        SilenceStdout();
        WriteAndExit(Dir, "byhand", FitByHand(Input, 3, Faithful));
      },
      testing::ExitedWithCode(0), "");

  // Three modes and the residue, each identical to the fits made by hand.
  EXPECT_EQ(CountGrids(Dir, "engine"), 4);
  EXPECT_TRUE(SameFiles(Dir, "engine", "byhand"));

  // Six fits; the statistics window alternates from fit to fit, starting with 3 x 3.
  EXPECT_EQ(ReadFile(Dir / "reports.txt"), "3 0\n3 1\n5 0\n5 1\n9 0\n9 1\n");

  // Every grid has the input's shape, and together they give back the input.
  Gridel Sum(9, 11);
  for (int i = 0; i < CountGrids(Dir, "engine"); ++i) {
    const Gridel G(GridFile(Dir, "engine", i).string());
    ASSERT_EQ(G.NRows(), 9) << i;
    ASSERT_EQ(G.NCols(), 11) << i;
    Sum += G;
  }
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 11; ++c) EXPECT_NEAR(Sum(r, c), Input(r, c), 1e-12) << r << ", " << c;
}

// The comparison above does see each of these departures: every one of them changes the grids.
TEST(SiftingEngineFreshProcess, EachDepartureFromTheSequenceChangesTheGrids) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SharedFolder Folder("departures");
  const fs::path& Dir = Folder.Path();
  ASSERT_FALSE(Dir.empty());
  const Gridel Input = WavesWithFaintBump(9, 11, 2, 5);

  EXPECT_EXIT(
      {
        SilenceStdout();
        WriteAndExit(Dir, "faithful", FitByHand(Input, 3, Faithful));
      },
      testing::ExitedWithCode(0), "");
  int Index = 0;
  for (const Departure& Dep : Departures) {
    const std::string Side = "departure" + std::to_string(Index++);
    EXPECT_EXIT(
        {
          SilenceStdout();
          WriteAndExit(Dir, Side, FitByHand(Input, 3, Dep));
        },
        testing::ExitedWithCode(0), "")
        << Dep.Name;
  }
  Index = 0;
  for (const Departure& Dep : Departures) {
    const std::string Side = "departure" + std::to_string(Index++);
    EXPECT_EQ(CountGrids(Dir, Side), 4) << Dep.Name;
    EXPECT_FALSE(SameFiles(Dir, "faithful", Side)) << Dep.Name;
  }
}

TEST(SiftingEngineFreshProcess, ASecondRunAppendsWhatAFreshEngineWouldGive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SharedFolder Folder("second_run");
  const fs::path& Dir = Folder.Path();
  ASSERT_FALSE(Dir.empty());
  const Gridel First = WavesWithFaintBump(8, 7, 1, 1);
  Gridel Second = WavesWithFaintBump(8, 7, 1, 1);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 7; ++c) Second(r, c) = 10.0 - 2.0 * Second(r, c) + 0.01 * r * c;

  // Both children make the same sequence of fits; the second uses a new engine for the second
  // input, so the appended grids must not depend on what the engine already holds.
  EXPECT_EXIT(
      {
        SilenceStdout();
        EMDecomposer2D Engine;
        std::vector<FitReport> Reports;
        Engine.RunDecomposition(First, 1);
        Engine.RunDecomposition(Second, 2, &Reports);
        if (!WriteReports(Dir / "reports.txt", Reports)) std::exit(1);
        WriteAndExit(Dir, "appended", Engine.Modes);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        SilenceStdout();
        EMDecomposer2D A;
        EMDecomposer2D B;
        A.RunDecomposition(First, 1);
        B.RunDecomposition(Second, 2);
        std::vector<Gridel> Both(A.Modes);
        Both.insert(Both.end(), B.Modes.begin(), B.Modes.end());
        WriteAndExit(Dir, "separate", Both);
      },
      testing::ExitedWithCode(0), "");

  EXPECT_EQ(CountGrids(Dir, "appended"), 2 + 3);
  EXPECT_TRUE(SameFiles(Dir, "appended", "separate"));
  // The second run starts again at window 3.
  EXPECT_EQ(ReadFile(Dir / "reports.txt"), "3 0\n3 1\n5 0\n5 1\n");
}

// What one fit prints on a grid of Rows x Cols: its progress line and the newline that ends it.
std::string OneFitsPrint(int Rows, int Cols) {
  const Gridel Signal = Waves(Rows, Cols), NoMarks(Rows, Cols);
  Gridel Lower(0, 0), Upper(0, 0);
  CaptureStdout();
  NHLSMinMaxModifExtrema(Signal, Lower, Upper, NoMarks, NoMarks, Signal, 1.0, 3, 0, false);
  return GetCapturedStdout();
}

TEST(SiftingEngine, ModeAndSiftLinesFrameTheFitsOutput) {
  const std::string Fit = OneFitsPrint(5, 6);
  ASSERT_NE(Fit.find("Computing Weight Matrix"), std::string::npos);
  const std::string Sift1 = "\t\t  ------------------------- Sift  1 of 2\n" + Fit;
  const std::string Sift2 = "\t\t  ------------------------- Sift  2 of 2\n" + Fit;
  struct Case {
    int NumModes;
    std::string Expected;
  };
  const Case Cases[] = {
      {1,
       " ------------------------- Mode  1 of 1 -----------------------------\n" + Sift1 + Sift2},
      {2, " ------------------------- Mode  1 of 2 -----------------------------\n" + Sift1 +
              Sift2 + " ------------------------- Mode  2 of 2 -----------------------------\n" +
              Sift1 + Sift2},
  };
  const Gridel Input = Waves(5, 6);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.NumModes);
    EMDecomposer2D Engine;
    CaptureStdout();
    Engine.RunDecomposition(Input, C.NumModes);
    EXPECT_EQ(GetCapturedStdout(), C.Expected);

    // The modes, then the residue; all of the input's shape, adding up to it.
    ASSERT_EQ(Engine.Modes.size(), static_cast<std::size_t>(C.NumModes) + 1);
    for (const Gridel& G : Engine.Modes) {
      ASSERT_EQ(G.NRows(), 5);
      ASSERT_EQ(G.NCols(), 6);
    }
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 6; ++c) {
        double Sum = 0.0;
        for (const Gridel& G : Engine.Modes) Sum += G(r, c);
        EXPECT_NEAR(Sum, Input(r, c), 1e-12) << r << ", " << c;
      }
  }
}

TEST(SiftingEngine, NoModesOrNoPixelsFitNothing) {
  struct Case {
    const char* Name;
    Gridel Input;
    int NumModes;
    std::size_t Grids;
  };
  const Case Cases[] = {{"0 modes", Waves(5, 6), 0, 1},
                        {"-1 modes", Waves(5, 6), -1, 1},
                        {"-7 modes", Waves(5, 6), -7, 1},
                        {"empty grid, 2 modes", Gridel(0, 0), 2, 3}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EMDecomposer2D Engine;
    std::vector<FitReport> Reports;
    CaptureStdout();
    Engine.RunDecomposition(C.Input, C.NumModes, &Reports);
    // Every fit of a grid with pixels prints at least its final newline.
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(Reports.empty());
    ASSERT_EQ(Engine.Modes.size(), C.Grids);
    for (const Gridel& G : Engine.Modes) EXPECT_EQ(G.NRows(), C.Input.NRows());
    // Without modes the only grid is the input itself, bit for bit.
    EXPECT_TRUE(Same(Engine.Modes.back(), C.Input));
  }
}

TEST(SiftingEngine, MeanEnvelopeOverTheSignalsShape) {
  const Gridel Signal(2, 3);
  Gridel Lower = Bumpy(3, 4), Upper = Bumpy(3, 4), Mean(3, 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      Upper(r, c) += 1.0;
      Mean(r, c) = 42.0;
    }
  EMDecomposer2D Engine;
  Engine.ComputeMeanEnvelope(Signal, Lower, Upper, Mean);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(Mean(r, c), r < 2 && c < 3 ? (Lower(r, c) + Upper(r, c)) * 0.5 : 42.0);
}

}  // namespace
