// Waiting for another thread of a team to publish its progress.
#ifndef SPIN_WAIT_H
#define SPIN_WAIT_H

#include <atomic>
#include <chrono>
#include <thread>

namespace sparse_detail {

// A thread's published progress, alone on its cache line.
template <class Count>
struct alignas(64) Progress {
  std::atomic<Count> done{0};
};

// Waits until `done` holds at least `wanted`; returns the value seen.
template <class Count>
Count WaitUntilAtLeast(const std::atomic<Count>& done, Count wanted) {
  int spins = 0;
  Count now;
  while ((now = done.load(std::memory_order_acquire)) < wanted) {
    // A wait outlasting a few microseconds means that the thread awaited is
    // not running, as when there are more threads than free cores: give it
    // the core, and after a while stop competing for it.
    ++spins;
    if (spins <= 1000) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    } else if (spins <= 1100) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
  return now;
}

}  // namespace sparse_detail

#endif
