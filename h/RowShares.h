// Loops over rows (or pixels) shared out to a team of the caller's threads, for work where every
// item is computed on its own and written by one thread only. The shares depend on the item count
// and the team's size alone, never on timing, so such a loop gives the same bits on any number of
// threads. Nothing summed across items may be split this way: a sum over the items keeps its one
// sequential loop. Starting a team costs about as much as a few milliseconds of work on one
// thread (more where idle threads spin on a busy virtual machine): only loops that cost more
// than that are worth sharing.
#ifndef ROW_SHARES_H
#define ROW_SHARES_H

#include "ParallelRegion.h"
#include "ThreadCount.h"

// The shares a loop over Count items is split into: one a thread, at most one per item.
inline int RowShareCount(ThreadCount Threads, long Count) { return TeamSize(Threads, Count, 1); }

// First item of share s of Shares over [0, Count); share s ends where share s + 1 starts.
inline long RowShareStart(long Count, int s, int Shares) { return Count * s / Shares; }

// Body(r) for every r in [0, Count), rows dealt out to the team in turn (a static schedule of
// single rows): for loops whose rows cost unequal amounts in large patches of the grid.
template <typename Body>
void ForRowsInTurn(ThreadCount Threads, int Count, const Body& Run) {
  const int Shares = RowShareCount(Threads, Count);
  if (Shares <= 1) {
    for (int r = 0; r < Count; ++r) Run(r);
    return;
  }
  ParallelRegion(Shares, [&] {
#pragma omp for schedule(static, 1)
    for (int r = 0; r < Count; ++r) Run(r);
  });
}

#endif  // ROW_SHARES_H
