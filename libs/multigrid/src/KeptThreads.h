// The threads the engine's loops run on, kept between the loops. A cycle runs dozens of short
// loops, one after another; an OpenMP region per loop would end each in the runtime's own wait,
// whose policy is fixed when the process starts. These threads wait for their next loop, and the
// caller for the end of a loop, the way the solver's threads wait for each other (team_waits.h):
// a brief spin, then sleep in the kernel until woken, so that a thread off its core gives it back
// instead of holding it for a time slice.
#ifndef MULTIGRID_KEPT_THREADS_H
#define MULTIGRID_KEPT_THREADS_H

#include <functional>

namespace multigrid {

// Job(Member) for each member 0 .. Team - 1 at once: member 0 on the calling thread, the others
// on threads kept by the process, each under the caller's floating-point traps; returns once all
// have returned, throwing again what one of them threw (the lowest member's). Job must do all of
// its work with any number of members, member 0 alone included: when the kept threads serve
// another caller (or the caller is one of them), when no thread could be started, and in a child
// process made by fork, which has none of them, fewer members (member 0 alone) run.
void RunOnKeptThreads(int Team, const std::function<void(int Member)>& Job);

}  // namespace multigrid

#endif  // MULTIGRID_KEPT_THREADS_H
