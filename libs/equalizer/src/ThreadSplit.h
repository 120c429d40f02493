// Work spread over threads in fixed shares: which thread computes what depends only on the
// count and the thread count, never on timing, and every job is one the single-thread loop
// would run as it is, so the split changes no value. The calling thread takes the first share;
// every worker runs under the caller's floating-point trap mask.
#ifndef KALVO_THREAD_SPLIT_H
#define KALVO_THREAD_SPLIT_H

#include <algorithm>
#include <cfenv>
#include <thread>
#include <vector>

#include "FpTraps.h"

// job(i) for every i in [0, count) on up to `threads` threads: with t of them, thread w runs
// w, w + t, w + 2t, ...
template <typename Index, typename Job>
void EachOnThreads(Index count, unsigned threads, Job job) {
  const Index t = std::max<Index>(1, std::min<Index>(static_cast<Index>(threads), count));
  if (t <= 1) {
    for (Index i = 0; i < count; ++i) job(i);
    return;
  }
  const int traps = fegetexcept();
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(t - 1));
  for (Index w = 1; w < t; ++w)
    pool.emplace_back([=, &job] {
      const ScopedFpTraps sameTraps(traps);
      for (Index i = w; i < count; i += t) job(i);
    });
  for (Index i = 0; i < count; i += t) job(i);
  for (auto& th : pool) th.join();
}

// job(begin, end) over [0, count) cut into up to `threads` consecutive bands of one length
// (the last ones shorter or empty), one band a thread.
template <typename Index, typename Job>
void BandsOnThreads(Index count, unsigned threads, Job job) {
  const Index t = std::max<Index>(1, std::min<Index>(static_cast<Index>(threads), count));
  if (t <= 1) {
    job(Index(0), count);
    return;
  }
  const Index band = (count + t - 1) / t;
  EachOnThreads(t, threads,
                [&](Index w) { job(std::min(count, w * band), std::min(count, (w + 1) * band)); });
}

#endif  // KALVO_THREAD_SPLIT_H
