// How many threads a parallel pass over the rows of a system takes, and how
// its rows are shared among them.
#ifndef TEAM_SIZE_H
#define TEAM_SIZE_H

#include "ThreadCount.h"

namespace sparse_detail {

// Below this many rows per thread the waits between the steps of a pass (a
// solve's iteration, an elimination's chunks) cost more than the rows: smaller
// systems take fewer threads, the smallest the calling thread alone.
const int kMinRowsPerThread = 2048;

// Threads for a system of n rows: as many of the caller's as the rows justify.
inline int TeamSize(ThreadCount allowed, int n) {
  return ::TeamSize(allowed, n, kMinRowsPerThread);
}

// First of the `parts` contiguous shares of `count` items that share t starts at.
inline int ShareStart(int count, int t, int parts) {
  return static_cast<int>(static_cast<long>(count) * t / parts);
}

}  // namespace sparse_detail

#endif
