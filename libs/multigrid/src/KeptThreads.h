// The threads the engine's loops run on, kept between the loops. A cycle runs dozens of short
// loops, one after another; an OpenMP region per loop would end each in the runtime's own wait,
// whose policy is fixed when the process starts. These threads wait for their next loop, and the
// caller for the end of a loop, the way the solver's threads wait for each other (team_waits.h):
// a brief spin, during which a thread lets the other threads of its core run, then sleep in the
// kernel until woken, so that a team with more threads than cores does not hold each core for a
// time slice at every loop.
#ifndef MULTIGRID_KEPT_THREADS_H
#define MULTIGRID_KEPT_THREADS_H

#include <functional>

namespace multigrid {

// Job(Member) for each member 0 .. Team - 1 at once: member 0 on the calling thread, the others
// on threads kept by the process, each under the caller's floating-point traps; returns once all
// have returned, throwing again what one of them threw (the lowest member's). Job must do all of
// its work with any number of members, member 0 alone included: when the kept threads serve
// another caller (or the caller is one of them) member 0 alone runs, and when no more threads can
// be started, fewer members. A child process made by fork, which has none of the parent's
// threads, starts threads of its own.
void RunOnKeptThreads(int Team, const std::function<void(int Member)>& Job);

}  // namespace multigrid

#endif  // MULTIGRID_KEPT_THREADS_H
