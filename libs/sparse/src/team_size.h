// How many threads a parallel pass over the rows of a system takes, and how
// its rows are shared among them.
#ifndef TEAM_SIZE_H
#define TEAM_SIZE_H

#include <omp.h>

namespace sparse_detail {

// Below this many rows per thread the waits between the steps of a pass (a
// solve's iteration, an elimination's chunks) cost more than the rows: smaller
// systems take fewer threads, the smallest the calling thread alone.
const int kMinRowsPerThread = 2048;

// Threads for a system of n rows: the team size of the caller's next parallel
// region, as far as the rows justify it.
inline int TeamSize(int n) {
  const int most = omp_get_max_threads();
  const int useful = n / kMinRowsPerThread;
  return useful < most ? (useful > 1 ? useful : 1) : most;
}

// First of the `parts` contiguous shares of `count` items that share t starts at.
inline int ShareStart(int count, int t, int parts) {
  return static_cast<int>(static_cast<long>(count) * t / parts);
}

}  // namespace sparse_detail

#endif
