// How many of the cores this process may run on are free of other work. A solve whose threads
// pass rows to one another (the triangular solves, the smoother) runs at the pace of its slowest
// thread: one that shares a core with another program waits for it a time slice at a time, and
// every thread behind it waits too. Such a solve is faster on the free cores alone.
#ifndef SIFRA_FREE_CORES_H
#define SIFRA_FREE_CORES_H

#include <chrono>
#include <vector>

#include "ThreadCount.h"

// What the system says the cores were busy with up to one moment.
struct CoreTimes {
  std::chrono::steady_clock::time_point at;
  // Busy time of the process's allowed cores, all work (ours too) summed, and of this process.
  double allowedBusySeconds = 0.0, ownSeconds = 0.0;
  int allowedCores = 0;
  bool known = false;  // false where the system's counters cannot be read
};

// The counters now: /proc/stat for the cores of the affinity mask, getrusage for this process.
CoreTimes ReadCoreTimes();

// The cores that other work held on average between two readings: the busy time of the allowed
// cores minus this process's own, over the time between.
double CoresHeldByOthers(const CoreTimes& before, const CoreTimes& after);

// The threads for a solve that wants `wanted`: no more than the allowed cores others leave free
// (an other's share counts from half a core), at least one, at most `wanted`.
int ThreadsForFreeCores(int wanted, int allowedCores, double heldByOthers);

// The same for this process, measured since its previous call (the first call: since the
// program started). A call less than 0.1 s after the previous one answers as that one did; one
// less than 0.1 s after the start, with `wanted`. Safe to call from any thread.
ThreadCount ThreadsForFreeCores(ThreadCount wanted);

// A test hook: while set, ThreadsForFreeCores(wanted) is `wanted`, so that a test of the thread
// counts sees the count it gives, however busy the machine that runs the tests.
void IgnoreOtherWorkForTesting(bool ignore);

#endif
