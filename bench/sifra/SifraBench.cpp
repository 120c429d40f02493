// sifra_bench [--threads 1,2,4,8] [--cpus 0-7] [--no-fits] [modes [megapixels ...]]: decomposes
// the image library's logo: picture (640 x 480), scaled to each size, with the given number of
// modes (default 4; sizes default 0.3 1 4).
//
// For each size: the whole Sifra job as a child process once per thread count (default 1; "all"
// is every hardware thread), pinned with taskset to the given cores when --cpus is given: wall
// time, speed-up over the first count, peak resident memory. Then, unless --no-fits, the same
// decomposition in this process (one thread) with one report per envelope fit (detection, rows,
// compressed-row matrix, ILU, CG, clipping; CG iterations and final relative residual of
// each system), and the arrays that must coexist at the fit's peak.
#include <Magick++.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "EMDecomposer2D.h"
#include "Gridel.h"
#include "ImageReading.h"
#include "NHLSOpt.h"
#include "SifraBenchRuns.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct Settings {
  int NumModes = 4;
  std::vector<double> Sizes;
  std::vector<std::string> Threads;  // -j values, "all" for every hardware thread
  std::string Cpus;                  // taskset's list, empty: not pinned
  bool Fits = true;
};

// Runs Sifra -j Threads Picture NumModes in Dir (through taskset -c Cpus when Cpus is given),
// console discarded. taskset replaces itself by Sifra, so the usage is Sifra's.
ChildRun RunSifra(const fs::path& Dir, const std::string& Picture, int NumModes,
                  const std::string& Threads, const std::string& Cpus) {
  std::vector<std::string> Words;
  if (!Cpus.empty()) Words = {"/usr/bin/taskset", "-c", Cpus};
  Words.push_back(SIFRA_EXE);
  if (Threads != "all") Words.insert(Words.end(), {"-j", Threads});
  Words.insert(Words.end(), {Picture, std::to_string(NumModes)});
  return RunTimed(Dir, Words, environ);
}

// Bytes of the arrays that coexist at the peak of a fit on one thread, while system A is converted
// or solved: the job's grids (four image grids, the decomposition input, the results so far, the
// engine's working grids), the fit's mark copies, B's triplet list, x and b of both systems, A's
// compressed-row matrix, and either A's triplets with the row starts (while converting) or A's
// ILU factors with the solver's four work vectors (A's triplets are released once the matrix
// holds them).
double CoexistingBytes(long n, int ResultsSoFar, long EntriesA, long EntriesB) {
  const double Grid = 8.0 * n;
  const double Grids = (4 + 1 + ResultsSoFar + 7 + 2) * Grid;  // H R marks(2) envs(2) M; copies(2)
  const double Triplets = 16.0 * EntriesB;
  const double Vectors = 4 * Grid;
  const double CompRow = 12.0 * EntriesA + 4.0 * (n + 1);
  const double Converting = 16.0 * EntriesA + 4.0 * (n + 1);
  const double Solving = 12.0 * EntriesA + 8.0 * (n + 1) + 4 * Grid;
  return Grids + Triplets + Vectors + CompRow + (Converting > Solving ? Converting : Solving);
}

void Bench(double MegaPixels, const Settings& S) {
  const int NumModes = S.NumModes;
  const fs::path Dir = fs::temp_directory_path() / ("sifra_bench_" + std::to_string(getpid()));
  fs::create_directories(Dir / "output" / "BinData");
  const std::string Picture = (Dir / "logo.png").string();
  const std::pair<int, int> Size = WriteScaledLogo(Picture, MegaPixels);
  const int W = Size.first, H = Size.second;
  const long n = static_cast<long>(W) * H;
  std::printf("\n== logo: at %d x %d (%.2f Mpixel), %d modes\n", W, H, n / 1e6, NumModes);

  std::printf(
      "Sifra job%s%s:\n threads        s  speed-up  us/pixel  peak MiB  bytes/pixel  status\n",
      S.Cpus.empty() ? "" : " on cores ", S.Cpus.c_str());
  ChildRun Run;
  double First = 0;
  for (const std::string& Threads : S.Threads) {
    Run = RunSifra(Dir, "logo.png", NumModes, Threads, S.Cpus);
    if (First == 0) First = Run.Seconds;
    std::printf(" %7s %8.2f %9.2f %9.2f %9.1f %12.0f %7d\n", Threads.c_str(), Run.Seconds,
                First / Run.Seconds, Run.Seconds * 1e6 / n, Run.PeakKiB / 1024.0,
                Run.PeakKiB * 1024.0 / n, Run.Status);
    std::fflush(stdout);
  }
  if (!S.Fits) {
    fs::remove_all(Dir);
    return;
  }

  // The same decomposition in process, with reports; the console is discarded.
  Gridel RbyL(0, 0), GbyL(0, 0), BbyL(0, 0), L(0, 0);
  ReadImage(Picture, RbyL, GbyL, BbyL, L);
  Gridel Input(L.NRows(), L.NCols());
  for (int r = 0; r < L.NRows(); ++r)
    for (int c = 0; c < L.NCols(); ++c) Input(r, c) = std::log(0.1 + L(r, c));
  std::vector<FitReport> Reports;
  EMDecomposer2D Engine;
  std::ostringstream Sink;
  std::streambuf* Console = std::cout.rdbuf(Sink.rdbuf());
  const auto Start = std::chrono::steady_clock::now();
  Engine.RunDecomposition(Input, NumModes, &Reports);
  const double Total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  std::cout.rdbuf(Console);

  std::printf(
      "fit  K win  extrema(min/max) |  total  detect  rows    csr       ILU     CG  clip |"
      " other%% | A: it  resid      B: it  resid\n");
  double Peak = 0;
  for (std::size_t k = 0; k < Reports.size(); ++k) {
    const FitReport& F = Reports[k];
    const SolveReport& A = F.Solves[0];
    const SolveReport& B = F.Solves[1];
    const double Conv = A.ConvertIluSeconds + B.ConvertIluSeconds;
    const double Cg = A.CgSeconds + B.CgSeconds;
    const double Coord = A.CoordSeconds + B.CoordSeconds;
    const double Other = F.TotalSeconds - Conv - Cg;
    std::printf(
        "%3zu %2d %dx%d %7d/%-7d | %6.2f %6.3f %6.3f %6.3f %8.3f %6.2f %6.3f | %5.1f%% |"
        " %5d %9.3g  %5d %9.3g\n",
        k + 1, F.KSize, F.WideWindow ? 5 : 3, F.WideWindow ? 5 : 3, F.Minima, F.Maxima,
        F.TotalSeconds, F.DetectSeconds, F.BuildSeconds, Coord, Conv, Cg, F.ClipSeconds,
        100.0 * Other / F.TotalSeconds, A.Iterations, A.Residual, B.Iterations, B.Residual);
    const double Bytes = CoexistingBytes(n, static_cast<int>(k / 2), A.Entries, B.Entries);
    if (Bytes > Peak) Peak = Bytes;
  }
  std::printf(
      "in process: %.2f s; coexisting arrays at the peak of a fit %.1f MiB (%.0f bytes per"
      " pixel); Sifra's peak (last run) / that = %.2f\n",
      Total, Peak / 1048576.0, Peak / n, Run.PeakKiB * 1024.0 / Peak);
  fs::remove_all(Dir);
}

// "1,2,4,8" -> {"1", "2", "4", "8"}.
std::vector<std::string> SplitCommas(const std::string& List) {
  std::vector<std::string> Items;
  std::stringstream In(List);
  for (std::string Item; std::getline(In, Item, ',');)
    if (!Item.empty()) Items.push_back(Item);
  return Items;
}

}  // namespace

int main(int argc, char** argv) {
  Magick::InitializeMagick(argv[0]);
  Settings S;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string Arg = argv[i];
    if ((Arg == "--threads" || Arg == "--cpus") && i + 1 < argc) {
      if (Arg == "--threads")
        S.Threads = SplitCommas(argv[++i]);
      else
        S.Cpus = argv[++i];
    } else if (Arg == "--no-fits") {
      S.Fits = false;
    } else {
      break;
    }
  }
  if (i < argc) S.NumModes = std::atoi(argv[i++]);
  for (; i < argc; ++i) S.Sizes.push_back(std::atof(argv[i]));
  if (S.Sizes.empty()) S.Sizes = {0.3072, 1.0, 4.0};
  if (S.Threads.empty()) S.Threads = {"1"};
  for (double Size : S.Sizes) Bench(Size, S);
  return 0;
}
