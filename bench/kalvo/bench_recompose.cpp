// The exact full-resolution recomposition, which the window runs for "Save EXR image" and the
// export (the view shows a faster, reduced one: ViewBench.cpp): 6 modes, the average policy on
// (the dearer case: the means are summed as well), at 1 and 12 megapixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "Recompose.h"

namespace {

struct Data {
  std::vector<std::vector<float>> modes;
  std::vector<float> ratios[3];
  std::vector<float> pix;
  RecomposeInput in;
};

Data Make(std::size_t n, int M) {
  Data d;
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> mode(-0.5f, 0.3f);
  std::uniform_real_distribution<float> ratio(0.0f, 2.0f);
  d.modes.assign(M, std::vector<float>(n));
  for (auto& m : d.modes)
    for (auto& v : m) v = mode(gen);
  for (auto& r : d.ratios) {
    r.resize(n);
    for (auto& v : r) v = ratio(gen);
  }
  d.pix.resize(4 * n);
  for (const auto& m : d.modes) d.in.modes.push_back(m.data());
  for (int c = 0; c < 3; ++c) d.in.ratios[c] = d.ratios[c].data();
  d.in.n = n;
  return d;
}

// range(0): megapixels; range(1): 0 for one thread, 1 for the window's thread count.
void BM_UpdateImage(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
  Data d = Make(n, 6);
  const std::vector<float> coefs = {1.5f, 1.0f, 0.5f, 1.0f, 2.0f, -1.0f};
  const unsigned threads = state.range(1) == 0 ? 1 : RecomposeThreads(n);
  for (auto _ : state) {
    Recompose(d.in, coefs, true, 2.2f, ShowEqualized, d.pix.data(), threads);
    benchmark::DoNotOptimize(d.pix.data());
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * n * (6 + 3 + 4) * sizeof(float)));
}
BENCHMARK(BM_UpdateImage)
    ->ArgNames({"MP", "window_threads"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
