// Parallel order of a sparse triangular solve for a team of a fixed size.
//
// The rows, taken in the order of the sequential solve (ascending for a
// forward, descending for a backward solve), are cut into lines of `band`
// rows, the distance between a row and the farthest row it reads, and each
// line into chunks of consecutive rows. On a 2-D stencil numbered row by row a
// line is about one picture row, and a row reads only its own line and the
// line before, a few rows past its own position there. The lines go to the
// threads in turn, so that the threads form a pipeline: while one solves a
// line, the next follows a couple of chunks behind on the following line. A
// chunk waits only for the owners of the rows it reads, and only until they
// have completed the chunk holding that row (each thread publishes how far it
// has come in the sequential order of chunks); since every thread runs its
// chunks in that order and a chunk reads only earlier ones, the earliest
// unfinished chunk can always run.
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
  int Lines() const { return lines_; }
  int ChunkRows() const { return chunk_; }

  // Before a solve: thread t marks that it has done nothing yet. A barrier
  // must separate every thread's Start from any thread's Run.
  void Start(int t) { progress_[t].done.store(0, std::memory_order_relaxed); }

  // Thread t of the team runs row(k) for each row of its share, each chunk in
  // the order of the sequential solve. The solve is complete once every thread
  // has returned (a barrier after Run).
  template <class RowOp>
  void Run(int t, RowOp row) {
    std::vector<int>& seen = seen_[t];
    for (int& s : seen) s = 0;
    for (const Step& step : steps_[t]) {
      for (int w = step.waitBegin; w < step.waitEnd; w++) {
        const Wait& wait = waits_[w];
        if (seen[wait.thread] < wait.done) seen[wait.thread] = WaitFor(wait);
      }
      if (upper_) {
        for (int k = n_ - 1 - step.first; k > n_ - 1 - step.end; k--) row(k);
      } else {
        for (int k = step.first; k < step.end; k++) row(k);
      }
      progress_[t].done.store(step.chunk + 1, std::memory_order_release);
    }
  }

 private:
  // The chunk of the rows at positions first .. end - 1 of the sequential
  // order, after the waits waits_[waitBegin .. waitEnd - 1].
  struct Step {
    int chunk, first, end, waitBegin, waitEnd;
  };
  // Until thread `thread` has completed `done` chunks of the sequential order.
  struct Wait {
    int thread, done;
  };
  struct alignas(64) Progress {
    std::atomic<int> done{0};
  };

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  // The awaited thread's progress once it suffices.
  int WaitFor(const Wait& w) const {
    const std::atomic<int>& done = progress_[w.thread].done;
    int spins = 0;
    int now;
    while ((now = done.load(std::memory_order_acquire)) < w.done) {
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
    return now;
  }

  int n_, chunk_ = 1, threads_, lines_ = 0;
  bool upper_;
  std::vector<std::vector<Step>> steps_;
  std::vector<Wait> waits_;
  std::unique_ptr<Progress[]> progress_;
  // Per thread, the progress of every other thread last seen: a wait already
  // met by what was seen needs no look at the other thread's counter.
  std::vector<std::vector<int>> seen_;
};

}  // namespace sparse_detail

#endif
