// Parallel order of a sparse triangular solve for a team of a fixed size.
//
// The rows are cut into chunks of consecutive rows. A chunk depends on the
// chunks holding the rows its rows read; its level is one more than the
// highest level it depends on, so the chunks of one level only need earlier
// levels. A chunk belongs to the thread given by its position within the band
// (the distance between a row and the farthest row it reads): on a 2-D
// stencil numbered row by row that is a band of picture columns, so a thread
// reads back mostly what it wrote itself one picture row before. Each thread
// runs its chunks level by level; instead of a barrier after every level, a
// chunk waits only for the threads that own what it reads, and only up to the
// level it needs (each thread publishes how many levels it has completed).
// Within a level a thread first runs the chunks that need nothing from other
// threads, so that the others' rows arrive while it works.
//
// Every row is solved by one thread with the operations of the sequential
// solve, so the solution is bit for bit the sequential one whatever the timing;
// the schedule only decides when a row runs, never how its sum is formed.
#ifndef TRIANGULAR_SCHEDULE_H
#define TRIANGULAR_SCHEDULE_H

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace sparse_detail {

class TriangularSchedule {
 public:
  // Row k of the n rows reads the solution at the indices ind[ptr[k]] ..
  // ind[ptr[k + 1] - 1] other than k itself: all below k (forward, `upper`
  // false) or all above k (backward, `upper` true).
  TriangularSchedule(int n, const int* ptr, const int* ind, bool upper, int threads);

  int Threads() const { return threads_; }
  int Levels() const { return levels_; }
  int ChunkRows() const { return chunk_; }

  // Before a solve: thread t marks that it has done nothing yet. A barrier
  // must separate every thread's Start from any thread's Run.
  void Start(int t) { progress_[t].done.store(0, std::memory_order_relaxed); }

  // Thread t of the team runs row(k) for each row of its share: a forward
  // chunk in ascending, a backward one in descending row order. The solve is
  // complete once every thread has returned (a barrier after Run).
  template <class RowOp>
  void Run(int t, RowOp row) {
    for (const Step& step : steps_[t]) {
      for (int w = step.waitBegin; w < step.waitEnd; w++) WaitFor(waits_[w]);
      const int first = step.chunk * chunk_;
      const int last = first + chunk_ < n_ ? first + chunk_ : n_;
      if (upper_) {
        for (int k = last - 1; k >= first; k--) row(k);
      } else {
        for (int k = first; k < last; k++) row(k);
      }
      if (step.completes >= 0)
        progress_[t].done.store(step.completes + 1, std::memory_order_release);
    }
  }

 private:
  // One chunk, after the waits waits_[waitBegin .. waitEnd - 1]; completes is
  // the level it completes for its thread, or -1.
  struct Step {
    int chunk, waitBegin, waitEnd, completes;
  };
  // Until thread `thread` has completed level `level`.
  struct Wait {
    int thread, level;
  };
  struct alignas(64) Progress {
    std::atomic<int> done{0};
  };

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  void WaitFor(const Wait& w) const {
    const std::atomic<int>& done = progress_[w.thread].done;
    int spins = 0;
    while (done.load(std::memory_order_acquire) <= w.level) {
      // A wait outlasting a few microseconds means that the owner of the
      // awaited rows is not running, as when there are more threads than free
      // cores: give it the core, and after a while stop competing for it.
      ++spins;
      if (spins <= 1000) {
        Pause();
      } else if (spins <= 1100) {
        std::this_thread::yield();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
    }
  }

  int n_, chunk_, threads_, levels_ = 0;
  bool upper_;
  std::vector<std::vector<Step>> steps_;
  std::vector<Wait> waits_;
  std::unique_ptr<Progress[]> progress_;
};

}  // namespace sparse_detail

#endif
