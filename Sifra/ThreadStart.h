// Whether the run's team of threads can be started at all. The OpenMP runtime ends the process
// with only its own message when it cannot create a thread (an address-space limit, a process
// limit, a large -j); the run asks first, with threads made the way the runtime makes its own.
#ifndef SIFRA_THREAD_START_H
#define SIFRA_THREAD_START_H

#include <string>

struct ThreadStart {
  int Started = 1;     // threads that could run at once, the caller's included
  std::string Reason;  // the system's reason when fewer than asked for; "" otherwise
};

// Starts Threads - 1 threads beside the caller, all alive at once as in a parallel region, with
// the stacks the runtime would give them (the default, or OMP_STACKSIZE), and ends them again.
ThreadStart TryStartThreads(int Threads);

// "" when Start has every one of Threads; otherwise the refusal, naming both counts.
std::string ThreadStartRefusal(int Threads, const ThreadStart& Start);

#endif  // SIFRA_THREAD_START_H
