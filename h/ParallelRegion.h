// The one way our code opens an OpenMP parallel region: on an explicit number of threads, each
// running under the floating-point trap mask of the thread that opened it. The pool's threads
// may have been started by a library that runs with the traps off, and keep serving such
// libraries, so no region may take the mask they happen to have.
//
// Only sources compiled with OpenMP include this header (link the ParallelRegion target).
#ifndef PARALLEL_REGION_H
#define PARALLEL_REGION_H

#ifndef _OPENMP
#error "ParallelRegion.h needs a source compiled with OpenMP"
#endif

#include <omp.h>

#include <cfenv>

#include "FpTraps.h"
#include "ThreadCount.h"

// The count a caller gets when it names none: OpenMP's default for the process (OMP_NUM_THREADS
// when set, otherwise one per processor the process may run on).
inline ThreadCount ProcessThreads() { return ThreadCount(omp_get_max_threads()); }

// body() on every thread of a team of `team` threads (the caller's thread among them), under the
// caller's trap mask. The work-sharing directives of body (omp for, single, barrier) bind to this
// team; omp_get_thread_num() and omp_get_num_threads() tell each thread its place. A team of one
// is a region too, so that those directives never bind to a team the caller may be part of. The
// runtime may give a team fewer threads than asked for: body asks omp_get_num_threads().
template <typename Body>
void ParallelRegion(int team, const Body& body) {
  const int traps = fegetexcept();
#pragma omp parallel num_threads(team > 1 ? team : 1)
  {
    const ScopedFpTraps sameTraps(traps);
    body();
  }
}

#endif  // PARALLEL_REGION_H
