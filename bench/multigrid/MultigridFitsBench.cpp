// multigrid_fits_bench PICTURE WIDTHxHEIGHT MODES capped|converged [THREADS]: reads the picture
// scaled to the size (the image library's "logo:", "wizard:", "rose:" or a file), decomposes its
// log luminance and prints one line per system of every fit: iterations, final relative
// residual, set-up and solve seconds, then the run's total time.
#include <Magick++.h>
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EMDecomposer2D.h"
#include "FitState.h"
#include "Gridel.h"
#include "ImageReading.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s PICTURE WxH MODES capped|converged [THREADS]\n", argv[0]);
    return 2;
  }
  Magick::InitializeMagick(argv[0]);
  const std::string Scaled = "/tmp/multigrid_fits_bench_" + std::to_string(getpid()) + ".png";
  {
    Magick::Image Picture(argv[1]);
    Magick::Geometry Size(argv[2]);
    Size.aspect(true);
    Picture.resize(Size);
    Picture.write(Scaled);
  }
  const int Modes = std::atoi(argv[3]);
  const bool Converged = std::string(argv[4]) == "converged";
  const int Threads = argc > 5 ? std::atoi(argv[5]) : omp_get_max_threads();

  Gridel R(0, 0), G(0, 0), B(0, 0), L(0, 0);
  ReadImage(Scaled, R, G, B, L);
  std::remove(Scaled.c_str());
  Gridel Input(L.NRows(), L.NCols());
  for (int r = 0; r < L.NRows(); ++r)
    for (int c = 0; c < L.NCols(); ++c) Input(r, c) = std::log(0.1 + L(r, c));

  FitState State;
  State.ProgressTo(nullptr);
  State.SolveWith(Converged ? EnvelopeSolver::Converged : EnvelopeSolver::Capped);
  State.UseThreads(ThreadCount(Threads));
  EMDecomposer2D Engine(State);
  std::vector<FitReport> Reports;
  const auto Start = std::chrono::steady_clock::now();
  Engine.RunDecomposition(Input, Modes, &Reports);
  const double Seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  std::printf("%s %s %d x %d, %d modes, %d threads\n", argv[1], argv[4], Input.NCols(),
              Input.NRows(), Modes, Threads);
  std::printf("fit K  sys  iterations  residual   setup s  solve s\n");
  for (std::size_t f = 0; f < Reports.size(); ++f)
    for (int s = 0; s < 2; ++s) {
      const SolveReport& S = Reports[f].Solves[s];
      std::printf("%3zu %2d  %c  %10d  %9.2e  %7.3f  %7.3f\n", f, Reports[f].KSize, "AB"[s],
                  S.Iterations, S.Residual, S.ConvertIluSeconds, S.CgSeconds);
    }
  const SolveSummary& Sum = Engine.Fitting().Solves();
  std::printf("total %.2f s; %d systems, %d above 1e-6, worst residual %.2e\n", Seconds,
              Sum.Systems, Sum.AboveTolerance, Sum.WorstResidual);
  return 0;
}
