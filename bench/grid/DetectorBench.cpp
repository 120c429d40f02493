// grid_bench: StationaryPointsStatistical on a 46 x 70 grid (the size of the image library's
// rose: picture) at the window of mode k, 2^k + 1, for k = 1 ... 30. From mode 7 on the window is
// wider than the grid; the time per call should stop growing there.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Gridel.h"

namespace {

// A smooth surface with ripples: few extrema, so most votes run to the end of the window.
Gridel Surface() {
  Gridel G(46, 70);
  for (int r = 0; r < G.NRows(); ++r)
    for (int c = 0; c < G.NCols(); ++c)
      G(r, c) = std::sin(0.21 * r) * std::cos(0.13 * c) + 0.001 * r;
  return G;
}

void BM_DetectorAtModeWindow(benchmark::State& State) {
  const Gridel G = Surface();
  const int KSize = (1 << State.range(0)) + 1;
  for (auto _ : State) {
    ExtremumList Mins, Maxs;
    benchmark::DoNotOptimize(G.StationaryPointsStatistical(Mins, Maxs, 1e-5, KSize, 0));
  }
  State.counters["KSize"] = KSize;
}
BENCHMARK(BM_DetectorAtModeWindow)
    ->DenseRange(1, 10)
    ->Arg(20)
    ->Arg(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
