// Chunks, levels, shares and waits of a parallel triangular solve.
#include "triangular_schedule.h"

namespace sparse_detail {

namespace {

// A chunk spans about 1 / (kChunksPerBand * threads) of the band, the distance
// between a row and the farthest row it reads. On a 2-D stencil numbered row by
// row the band is one picture row, and a level then holds about 2 chunks per
// thread: enough to keep every thread busy, few enough waits.
const int kChunksPerBand = 4;
// Rows of a chunk: at least this, and a multiple of it, so that two threads
// rarely write the same cache line of the solution.
const int kChunkGrain = 8;

}  // namespace

TriangularSchedule::TriangularSchedule(int n, const int* ptr, const int* ind, bool upper,
                                       int threads)
    : n_(n), threads_(threads), upper_(upper), steps_(threads), progress_(new Progress[threads]) {
  long band = 0;
  for (int k = 0; k < n; k++)
    for (int p = ptr[k]; p < ptr[k + 1]; p++) {
      const long d = upper ? static_cast<long>(ind[p]) - k : static_cast<long>(k) - ind[p];
      if (d > band) band = d;
    }
  long chunk = band / (static_cast<long>(kChunksPerBand) * threads);
  chunk = (chunk + kChunkGrain - 1) / kChunkGrain * kChunkGrain;
  if (chunk < kChunkGrain) chunk = kChunkGrain;
  if (chunk > n) chunk = n > 0 ? n : 1;
  chunk_ = static_cast<int>(chunk);
  const int chunks = (n + chunk_ - 1) / chunk_;

  // Levels, in the order of the sequential solve: a chunk's dependencies come
  // before it.
  std::vector<int> level(chunks, 0);
  auto forEachDependency = [&](int c, auto visit) {
    const int first = c * chunk_;
    const int last = first + chunk_ < n ? first + chunk_ : n;
    for (int k = first; k < last; k++)
      for (int p = ptr[k]; p < ptr[k + 1]; p++) {
        const int d = ind[p] / chunk_;
        if (d != c) visit(d);
      }
  };
  for (int step = 0; step < chunks; step++) {
    const int c = upper ? chunks - 1 - step : step;
    int l = 0;
    forEachDependency(c, [&](int d) {
      if (level[d] + 1 > l) l = level[d] + 1;
    });
    level[c] = l;
    if (l + 1 > levels_) levels_ = l + 1;
  }

  // Owners by position within the band.
  const long period = band > 0 ? band : 1;
  std::vector<int> owner(chunks);
  for (int c = 0; c < chunks; c++)
    owner[c] = static_cast<int>(static_cast<long>(c) * chunk_ % period * threads / period);

  // Each thread's chunks by level, ascending within a level.
  std::vector<int> start(levels_ + 1, 0);
  for (int c = 0; c < chunks; c++) start[level[c] + 1]++;
  for (int l = 0; l < levels_; l++) start[l + 1] += start[l];
  std::vector<int> order(chunks);
  {
    std::vector<int> cursor(start.begin(), start.end() - 1);
    for (int c = 0; c < chunks; c++) order[cursor[level[c]]++] = c;
  }

  // Steps and waits. A dependency owned by the same thread is met by the order
  // of its own steps; a wait already made for an earlier step is not repeated.
  std::vector<int> waited(static_cast<std::size_t>(threads) * threads, -1);
  std::vector<int> need(threads);
  std::vector<int> mine, later;
  for (int l = 0; l < levels_; l++) {
    for (int t = 0; t < threads; t++) {
      mine.clear();
      later.clear();
      for (int q = start[l]; q < start[l + 1]; q++) {
        const int c = order[q];
        if (owner[c] != t) continue;
        bool foreign = false;
        forEachDependency(c, [&](int d) { foreign = foreign || owner[d] != t; });
        (foreign ? later : mine).push_back(c);
      }
      mine.insert(mine.end(), later.begin(), later.end());
      for (std::size_t i = 0; i < mine.size(); i++) {
        const int c = mine[i];
        for (int u = 0; u < threads; u++) need[u] = -1;
        forEachDependency(c, [&](int d) {
          const int u = owner[d];
          if (u != t && level[d] > need[u]) need[u] = level[d];
        });
        const int waitBegin = static_cast<int>(waits_.size());
        for (int u = 0; u < threads; u++) {
          int& done = waited[static_cast<std::size_t>(t) * threads + u];
          if (need[u] > done) {
            waits_.push_back({u, need[u]});
            done = need[u];
          }
        }
        steps_[t].push_back(
            {c, waitBegin, static_cast<int>(waits_.size()), i + 1 == mine.size() ? l : -1});
      }
    }
  }
}

}  // namespace sparse_detail
