// Dumps the envelope systems a real decomposition builds, for the solver benchmark.
//
//   dump_systems PICTURE SIZE LATER_MODE FOLDER [THREADS]
//
// scales the ImageMagick picture PICTURE (a file or a built-in such as wizard:) to SIZE x SIZE,
// writes it as FOLDER/picture.png, and decomposes its log luminance as the decomposer does. It
// dumps both systems (lower, upper) of the first fit (mode 1, sift 1) and of the first fit of mode
// LATER_MODE (window 2^k + 1, fewer extrema) as FOLDER/m<k>s1-<lower|upper>.sys, with a .txt
// beside each saying where it comes from. The fits run on THREADS threads (default 2: the two
// systems side by side); the systems are the same on any number.
//
// The systems are rebuilt from the fit's own inputs: the signal the sifting hands the fit, the
// marks, the extrema of the input at the fit's window, and the very draws the fit took (the
// process's rand() sequence, as in the decomposer), so they are the rows the fit solved.
#include <Magick++.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EMDecomposer2D.h"
#include "FitState.h"
#include "FpTraps.h"
#include "Gridel.h"
#include "ImageReading.h"
#include "NHLSOpt.h"
#include "dumped_system.h"

namespace {

// Keeps the draws of the fits asked for while passing every draw on unchanged.
struct DrawRecorder {
  long next = 0;
  long firstFit = -1, laterFit = -1;  // indices of the fits whose draws are kept
  long perFit = 0;                    // 2 draws a pixel
  std::vector<double> first, later;
  double Draw() {
    const double u = RandScaledByRandMax();
    const long fit = next / perFit;
    if (fit == firstFit) first.push_back(u);
    if (fit == laterFit) later.push_back(u);
    next++;
    return u;
  }
};

// The inputs of one fit, as the sifting passes them.
struct FitInputs {
  const Gridel* signal;
  const Gridel* minMarks;
  const Gridel* maxMarks;
  int mode, ksize;
  bool wideWindow;
};

std::string Str(double v) {
  char t[40];
  std::snprintf(t, sizeof t, "%.17g", v);
  return t;
}

// What the fitting does between its inputs and its two solves: the extrema of the input at the
// fit's window join the marks, random constraints when extrema are few, and the rows.
void DumpFit(const Gridel& input, const FitInputs& f, const std::vector<double>& draws,
             const FitReport& report, const std::string& picture, int size,
             const std::string& folder) {
  const int rows = f.signal->NRows(), cols = f.signal->NCols(), n = rows * cols;
  ExtremumList minima, maxima;
  input.StationaryPointsStatistical(minima, maxima, 1e-5 * f.signal->GetDR(), f.ksize, 0);
  const double randomP = 1.0 / f.ksize;
  const double pMin = static_cast<double>(minima.size()) / n < 4e-4 ? randomP : 0.0;
  const double pMax = static_cast<double>(maxima.size()) / n < 4e-4 ? randomP : 0.0;
  Gridel minCopy(*f.minMarks), maxCopy(*f.maxMarks);
  for (const auto& p : minima) minCopy(p.first, p.second) = -1.0;
  for (const auto& p : maxima) maxCopy(p.first, p.second) = 1.0;
  if (draws.size() != 2 * static_cast<std::size_t>(n))
    throw std::runtime_error("the fit of mode " + std::to_string(f.mode) + " drew " +
                             std::to_string(draws.size()) + " numbers, not 2 a pixel");
  EnvelopeSystems both = BuildEnvelopeSystems(*f.signal, minCopy, maxCopy, pMin, pMax, 1.0,
                                              f.wideWindow, &draws, nullptr);

  for (int k = 0; k < 2; k++) {
    EnvelopeTriplets& t = k == 0 ? both.A : both.B;
    const MV_Vector_double& rhs = k == 0 ? both.bA : both.bB;
    DumpedSystem s;
    s.width = cols;
    s.height = rows;
    s.rowStart.assign(static_cast<std::size_t>(n) + 1, 0);
    for (std::size_t e = 0; e < t.Rows.size(); e++) {
      if (e > 0 && t.Rows[e] < t.Rows[e - 1])
        throw std::runtime_error("rows not appended in order");
      s.rowStart[t.Rows[e] + 1]++;
    }
    for (int i = 0; i < n; i++) s.rowStart[i + 1] += s.rowStart[i];
    s.cols = std::move(t.Cols);
    s.vals = std::move(t.Vals);
    std::vector<int>().swap(t.Rows);
    s.b.resize(n);
    s.constrained.resize(n);
    for (int i = 0; i < n; i++) {
      s.b[i] = rhs(i);
      // A constrained row is an identity row: its only entry is the diagonal.
      s.constrained[i] = s.rowStart[i + 1] - s.rowStart[i] == 1;
    }
    s.cappedStart.assign(n, 0.0);  // the fitting starts CG from zero
    const SolveReport& solve = report.Solves[k];
    s.about = {{"picture", picture},
               {"size", std::to_string(size)},
               {"mode", std::to_string(f.mode)},
               {"sift", "1"},
               {"system", k == 0 ? "lower" : "upper"},
               {"ksize", std::to_string(f.ksize)},
               {"wide_window", f.wideWindow ? "1" : "0"},
               {"extrema", std::to_string(k == 0 ? minima.size() : maxima.size())},
               {"random_p", Str(k == 0 ? pMin : pMax)},
               {"constrained", std::to_string(k == 0 ? both.ConstrainedA : both.ConstrainedB)},
               {"entries", std::to_string(s.vals.size())},
               {"capped_iterations", std::to_string(solve.Iterations)},
               {"capped_residual", Str(solve.Residual)}};
    const std::string path =
        folder + "/m" + std::to_string(f.mode) + "s1-" + (k == 0 ? "lower" : "upper") + ".sys";
    WriteDumpedSystem(s, path);
    std::cout << path << ": " << s.about["constrained"] << " constrained of " << n
              << ", capped CG ended at " << s.about["capped_residual"] << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::cerr << "usage: dump_systems PICTURE SIZE LATER_MODE FOLDER [THREADS]" << std::endl;
    return 2;
  }
  EnableFpTraps();
  try {
    const std::string picture = argv[1];
    const int size = std::atoi(argv[2]);
    const int laterMode = std::atoi(argv[3]);
    const std::string folder = argv[4];
    const int threads = argc == 6 ? std::atoi(argv[5]) : 2;
    if (size < 16 || size > 8192)
      throw std::runtime_error(std::string(argv[2]) + ": size out of range");
    if (laterMode < 2 || laterMode > 8)
      throw std::runtime_error(std::string(argv[3]) + ": the later mode must be 2 to 8");
    omp_set_num_threads(threads > 0 ? threads : 1);

    const std::string png = folder + "/picture.png";
    {
      Magick::InitializeMagick(nullptr);
      const ScopedFpTraps off(0);
      Magick::Image image(picture);
      Magick::Geometry g(size, size);
      g.aspect(true);
      image.resize(g);
      image.write(png);
    }
    Gridel r(0, 0), g(0, 0), b(0, 0), luminance(0, 0);
    ReadImage(png, r, g, b, luminance);
    const int rows = luminance.NRows(), cols = luminance.NCols(), n = rows * cols;
    if (n == 0) throw std::runtime_error(png + ": cannot be read back");
    Gridel input(rows, cols);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) input(i, j) = std::log(0.1 + luminance(i, j));

    auto recorder = std::make_shared<DrawRecorder>();
    recorder->perFit = 2L * n;
    recorder->firstFit = 0;
    recorder->laterFit = 2L * (laterMode - 1);
    FitState state([recorder] { return recorder->Draw(); });
    state.ProgressTo(nullptr);

    // The modes before the later one, as the decomposer runs them: its residue is the signal
    // the later mode's first sift fits.
    EMDecomposer2D engine(state);
    std::vector<FitReport> reports;
    engine.RunDecomposition(input, laterMode - 1, &reports);
    const Gridel& residue = engine.Modes.back();

    // The first fit's marks: the initial detection the engine makes on its input.
    ExtremumList minima, maxima;
    input.StationaryPointsStatistical(minima, maxima, 1e-8 * input.GetDR(), 3, 0);
    Gridel minMarks(rows, cols), maxMarks(rows, cols), none(rows, cols);
    for (const auto& p : minima) minMarks(p.first, p.second) = -1.0;
    for (const auto& p : maxima) maxMarks(p.first, p.second) = 1.0;
    DumpFit(input, {&input, &minMarks, &maxMarks, 1, 3, false}, recorder->first, reports.at(0),
            picture, size, folder);

    // The later fit itself, on a state that has counted the fits before it.
    FitState later([recorder] { return recorder->Draw(); });
    later.ProgressTo(nullptr);
    for (int k = 0; k < 2 * (laterMode - 1); k++) later.CountFit();
    std::vector<FitReport> laterReport;
    later.ReportTo(&laterReport);
    int ksize = 3;
    for (int k = 1; k < laterMode; k++) ksize = 2 * ksize - 1;
    const bool wide = later.NextFitUsesWideWindow();
    Gridel lowerEnv(0, 0), upperEnv(0, 0);
    NHLSMinMaxModifExtrema(later, residue, lowerEnv, upperEnv, none, none, input, 1.0, ksize, 0,
                           false);
    DumpFit(input, {&residue, &none, &none, laterMode, ksize, wide}, recorder->later,
            laterReport.at(0), picture, size, folder);
  } catch (const std::exception& e) {
    std::cerr << "dump_systems: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
