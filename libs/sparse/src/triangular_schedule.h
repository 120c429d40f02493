// Parallel order of a sparse triangular solve for a team of a fixed size.
//
// The rows, taken in the order of the sequential solve (ascending for a
// forward, descending for a backward solve), are cut into lines of `band`
// rows, the distance between a row and the farthest row it reads, and each
// line into chunks of consecutive rows. On a 2-D stencil numbered row by row a
// line is about one picture row, and a row reads only its own line and the
// line before, a few rows past its own position there. The lines go to the
// threads in pairs, in turn, so that the threads form a pipeline: while one
// solves a pair, the next follows a couple of chunks behind on the following
// pair. Within a pair a thread solves a row of each line in turn, the second
// line a few rows behind the first, so that two independent sums are in
// flight (a row's sum waits for the row before it). A step waits only for the
// owners of the rows it reads, and only until they have completed the step
// holding that row (each thread publishes how far it has come in the
// sequential order of steps); since every thread runs its steps in that order
// and a step reads only earlier ones, the earliest unfinished step can always
// run.
//
// Every row is solved by one thread with the operations of the sequential
// solve, so the solution is bit for bit the sequential one whatever the timing;
// the schedule only decides when a row runs, never how its sum is formed.
#ifndef TRIANGULAR_SCHEDULE_H
#define TRIANGULAR_SCHEDULE_H

#include <memory>
#include <vector>

#include "spin_wait.h"

namespace sparse_detail {

class TriangularSchedule {
 public:
  // Row k of the n rows reads the solution at the indices ind[ptr[k]] ..
  // ind[ptr[k + 1] - 1] other than k itself: all below k (forward, `upper`
  // false) or all above k (backward, `upper` true).
  TriangularSchedule(int n, const int* ptr, const int* ind, bool upper, int threads);

  int Threads() const { return threads_; }
  int Lines() const { return lines_; }
  // Rows the second line of a pair runs behind the first; 0 without pairs.
  int PairLag() const { return lag_; }

  // Before a solve: thread t marks that it has done nothing yet. A barrier
  // must separate every thread's Start from any thread's Run.
  void Start(int t) { progress_[t].done.store(0, std::memory_order_relaxed); }

  // Thread t of the team runs row(k) for each row of its share, each step in
  // the order of the sequential solve. The solve is complete once every thread
  // has returned (a barrier after Run).
  template <class RowOp>
  void Run(int t, RowOp row) {
    // The progress of every other thread last seen: a wait already met by
    // what was seen needs no look at the other thread's counter. The thread's
    // own, so that no other thread's writes share its cache lines.
    std::vector<int> seen(threads_, 0);
    for (const Step& step : steps_[t]) {
      for (int w = step.waitBegin; w < step.waitEnd; w++) {
        const Wait& wait = waits_[w];
        if (seen[wait.thread] < wait.done)
          seen[wait.thread] = WaitUntilAtLeast(progress_[wait.thread].done, wait.done);
      }
      // The rows of the step's two lines in turn, each line's in the
      // sequential order; the second line may be empty.
      for (int i = 0; i < chunk_; i++)
        for (int h = 0; h < 2; h++) {
          const int s = step.base[h] + i;
          if (s >= step.lo[h] && s < step.hi[h]) row(upper_ ? n_ - 1 - s : s);
        }
      progress_[t].done.store(step.chunk + 1, std::memory_order_release);
    }
  }

 private:
  // One chunk of each line of a group (one or two lines), after the waits
  // waits_[waitBegin .. waitEnd - 1]: of line h the rows at the sequential
  // positions lo[h] .. hi[h] - 1, position base[h] + i solved in turn i.
  struct Step {
    int chunk, base[2], lo[2], hi[2], waitBegin, waitEnd;
  };
  // Until thread `thread` has completed the steps before step `done` of the
  // sequential order.
  struct Wait {
    int thread, done;
  };
  int n_, chunk_ = 1, threads_, lines_ = 0, lag_ = 0;
  bool upper_;
  std::vector<std::vector<Step>> steps_;
  std::vector<Wait> waits_;
  std::unique_ptr<Progress<int>[]> progress_;
};

}  // namespace sparse_detail

#endif
