// How the threads of a team wait for each other and share work, on a machine that other work
// shares too.
//
// A thread that waits spins only briefly: long enough for a peer that is running to get there,
// short enough that a peer the system has taken off its core gets the core back. Then it sleeps
// in the kernel (a futex) until it is woken by the write it waits for. Work goes out in pieces
// numbered in a fixed order, each to whichever thread asks next, so that a thread that is slow or
// off its core holds back only the piece it had started. Which thread computes a piece never
// changes how anything in it is computed.
//
// The parts, for any team that runs passes over rows (the solver's iterations, the ILU, a
// smoother): Progress (a count others wait for), TeamBarrier, PieceCounter with RowPieces (the
// hand-out), and the test hook DelayIfSlow.
#ifndef TEAM_WAITS_H
#define TEAM_WAITS_H

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace sparse_detail {

// How long a wait spins before it sleeps. A peer that is running publishes a step within a few
// microseconds; one that is not will not for a time slice of the system (milliseconds). But a
// sleeper takes tens of microseconds to wake, and in a pipeline each wake delays every thread
// behind it: waits that sleep after a few microseconds make a solve on a quiet machine slower
// than one thread. The spin lasts a fraction of a time slice, and the solves keep to the cores
// that other programs leave free, where a peer is rarely off its core.
const std::chrono::microseconds kSpinBeforeSleep(500);

// Sleeps while *word holds `expected`, or until woken (spurious returns are allowed).
inline void SleepWhile(std::atomic<int>& word, int expected) {
#if defined(__linux__)
  static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex word is a plain int");
  syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr,
          0);
#else
  (void)word;
  (void)expected;
  std::this_thread::sleep_for(std::chrono::microseconds(50));
#endif
}

inline void WakeAll(std::atomic<int>& word) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
          0);
#else
  (void)word;
#endif
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How every wait here waits on a word whose lowest bit says that a thread sleeps on it: until
// reached(word) holds, spinning for at most kSpinBeforeSleep (with `yield`, letting the other
// threads of the core run every few microseconds of it), then sleeping until a writer that finds
// the bit set wakes it. Returns the word seen, its lowest bit included.
template <class Reached>
int WaitForWord(std::atomic<int>& word, Reached reached, bool yield = false) {
  int now = word.load(std::memory_order_acquire);
  if (reached(now)) return now;
  const auto start = std::chrono::steady_clock::now();
  for (int spins = 1;; spins++) {
    CpuRelax();
    now = word.load(std::memory_order_acquire);
    if (reached(now)) return now;
    if (spins % 64 != 0) continue;
    if (std::chrono::steady_clock::now() - start > kSpinBeforeSleep) break;
    if (yield) std::this_thread::yield();
  }
  for (;;) {
    if (reached(now)) return now;
    if (!(now & 1) && !word.compare_exchange_weak(now, now | 1, std::memory_order_acquire))
      continue;  // `now` holds the word that was there instead
    SleepWhile(word, now | 1);
    now = word.load(std::memory_order_acquire);
  }
}

// A count that only grows (a thread's or a piece's progress), alone on its cache line. The
// lowest bit of the word says that a thread sleeps on it, so that a publisher calls the kernel
// only when someone is asleep.
class alignas(64) Progress {
 public:
  // Sets the count; no thread may wait on it concurrently (between passes, before a barrier).
  void Reset(int count = 0) { word_.store(count << 1, std::memory_order_relaxed); }

  int Peek() const { return word_.load(std::memory_order_acquire) >> 1; }

  // Makes `count` (not below the present one) visible, with everything written before.
  void Publish(int count) {
    if (word_.exchange(count << 1, std::memory_order_acq_rel) & 1) WakeAll(word_);
  }

  // Waits until the count is at least `wanted`; returns the count seen.
  int WaitUntilAtLeast(int wanted) {
    return WaitForWord(word_, [wanted](int now) { return (now >> 1) >= wanted; }) >> 1;
  }

 private:
  std::atomic<int> word_{0};
};

// A barrier for a team of a fixed size that sleeps after a brief spin, in place of the OpenMP
// runtime's, whose waiting policy is fixed when the process starts.
class TeamBarrier {
 public:
  explicit TeamBarrier(int size) : size_(size) {}
  TeamBarrier(const TeamBarrier&) = delete;
  TeamBarrier& operator=(const TeamBarrier&) = delete;

  void Wait() {
    const int round = round_.Peek();
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) == size_ - 1) {
      arrived_.store(0, std::memory_order_relaxed);
      round_.Publish(round + 1);
    } else {
      round_.WaitUntilAtLeast(round + 1);
    }
  }

 private:
  const int size_;
  alignas(64) std::atomic<int> arrived_{0};
  Progress round_;
};

// Hands out the pieces 0 .. count - 1 of a pass, each once, in ascending order, to whichever
// thread asks next. Four counters take turns, each reset on its way from one pass to its next.
class PieceCounter {
 public:
  // Every thread of the team calls Begin(pass) before its first Next of a pass, with `pass` its
  // own count of the passes, and the passes follow one another in the same order on every
  // thread. Between every pass and the pass two after it there must be a barrier: Begin clears
  // the counter of the pass two ahead, last used four passes back.
  void Begin(int& pass) {
    pass++;
    next_[(pass + 2) & 3].value.store(0, std::memory_order_relaxed);
  }
  // The next piece of pass `pass`, or count when none is left.
  int Next(int pass, int count) {
    const int piece = next_[pass & 3].value.fetch_add(1, std::memory_order_relaxed);
    return piece < count ? piece : count;
  }

 private:
  struct alignas(64) Counter {
    std::atomic<int> value{0};
  };
  Counter next_[4];
};

// The rows 0 .. n - 1 of a pass over a vector in pieces of consecutive rows: small enough that a
// thread that is slow or off its core holds back little of the pass, large enough that taking a
// piece costs nothing beside its rows.
struct RowPieces {
  int n = 0, rows = 1, count = 0;
  RowPieces(int rowCount, int threads) : n(rowCount) {
    const int kMostRows = 8192, kLeastRows = 512, kPerThread = 8;
    rows = n / (kPerThread * (threads > 0 ? threads : 1));
    if (rows > kMostRows) rows = kMostRows;
    if (rows < kLeastRows) rows = kLeastRows;
    count = (n + rows - 1) / rows;
  }
  int First(int piece) const { return piece * rows; }
  int End(int piece) const { return n - piece * rows > rows ? (piece + 1) * rows : n; }
};

// A test hook: makes thread `thread` of every team pause for `microseconds` after each step or
// piece it computes, so that tests can show that a slow thread changes no result.
struct SlowThread {
  std::atomic<int> thread{-1};
  std::atomic<int> microseconds{0};
};
inline SlowThread slowThreadForTesting;

inline void DelayIfSlow(int t) {
  if (slowThreadForTesting.thread.load(std::memory_order_relaxed) == t)
    std::this_thread::sleep_for(
        std::chrono::microseconds(slowThreadForTesting.microseconds.load()));
}

}  // namespace sparse_detail

#endif
