// Parallel order of a sparse triangular solve for a team of a fixed size.
//
// The rows, taken in the order of the sequential solve (ascending for a
// forward, descending for a backward solve), are cut into lines of `band`
// rows, the distance between a row and the farthest row it reads, and each
// line into chunks of consecutive rows. On a 2-D stencil numbered row by row a
// line is about one picture row, and a row reads only its own line and the
// line before, a few rows past its own position there. The lines are taken in
// groups of up to sixteen, and each group goes, in the sequential order, to
// whichever thread of the team is free next, so that the threads form a
// pipeline: while one solves a group, the next follows a couple of chunks
// behind on the following group. A thread that is slow, or that the system has
// taken off its core, holds back only the group it has started: the next free
// thread takes the group after. Within a group a thread solves a chunk of each
// line in turn, each line's chunk a few rows behind the one before, so that
// only the first line of a group reads rows that another thread has written
// (reading them from another core's cache costs more than the row's
// arithmetic); the later lines read rows the same thread has just solved. A
// step (a chunk of each line of a group) waits only for the groups whose rows
// it reads, and only until they have completed the step holding that row (each group
// publishes how many of its steps are done). The groups are handed out in the
// sequential order and a step reads only earlier steps, so the earliest
// unfinished step can always run.
//
// Every row is solved by one thread with the operations of the sequential
// solve, so the solution is bit for bit the sequential one whatever the timing;
// the schedule only decides when a row runs, never how its sum is formed.
#ifndef TRIANGULAR_SCHEDULE_H
#define TRIANGULAR_SCHEDULE_H

#include <memory>
#include <vector>

#include "team_waits.h"

namespace sparse_detail {

class TriangularSchedule {
 public:
  // Row k of the n rows reads the solution at the indices ind[ptr[k]] ..
  // ind[ptr[k + 1] - 1] other than k itself: all below k (forward, `upper`
  // false) or all above k (backward, `upper` true).
  // A group holds at most `mostLinesPerGroup` lines (1 to 16).
  TriangularSchedule(int n, const int* ptr, const int* ind, bool upper, int threads,
                     int mostLinesPerGroup = 16);

  int Threads() const { return threads_; }
  int Lines() const { return lines_; }
  // Rows each line of a group runs behind the line before; 0 with lines taken one by one.
  int LineLag() const { return lag_; }
  int LinesPerGroup() const { return linesPerGroup_; }

  // Before a solve: thread t (of Threads()) clears its share of the groups'
  // progress. A barrier must separate every thread's Start from any thread's
  // Run.
  void Start(int t) {
    if (t == 0) next_.Reset();
    for (int g = t; g < groups_; g += threads_) progress_[g].Reset();
  }

  // Thread t of the team runs row(k) for each row of the groups it is handed,
  // each group's steps in the order of the sequential solve. The solve is
  // complete once every thread has returned (a barrier after Run).
  template <class RowOp>
  void Run(int t, RowOp row) {
    RunSpans(t, [&](int first, int end) {
      for (int s = first; s < end; s++) row(upper_ ? n_ - 1 - s : s);
    });
  }

  // The same, a run of consecutive rows at a time: span(first, end) solves
  // the rows at the sequential positions first .. end - 1 in that order
  // (position s is row s of a forward solve, row n - 1 - s of a backward one).
  // A row op that solves a run can keep the row it solved last in a register
  // for the next, which in a stencil's factor reads it: from memory that read
  // waits for the store just made, on the critical path of every row.
  template <class SpanOp>
  void RunSpans(int t, SpanOp span) {
    for (int g = next_.Take(); g < groups_; g = next_.Take()) {
      for (int j = groupBegin_[g]; j < groupBegin_[g + 1]; j++) {
        const Step& step = steps_[j];
        for (int w = step.waitBegin; w < step.waitEnd; w++) {
          const Wait& wait = waits_[w];
          progress_[wait.group].WaitUntilAtLeast(wait.done);
        }
        // The step's chunk of each line, line after line, each in the
        // sequential order; a line's chunk reads the chunk of the line before
        // only up to `lag` rows behind its end, solved just before.
        for (int h = 0; h < linesPerGroup_; h++)
          if (step.lo[h] < step.hi[h]) span(step.lo[h], step.hi[h]);
        DelayIfSlow(t);
        progress_[g].Publish(step.number + 1);
      }
    }
  }

 private:
  // One chunk of each line of a group (one to sixteen lines), its `number` in the
  // group, after the waits waits_[waitBegin .. waitEnd - 1]: of line h the
  // rows at the sequential positions lo[h] .. hi[h] - 1, the chunk that starts
  // at base[h] cut to the line.
  static constexpr int kMostLinesPerGroup = 16;
  struct Step {
    int number, base[kMostLinesPerGroup], lo[kMostLinesPerGroup], hi[kMostLinesPerGroup], waitBegin,
        waitEnd;
  };
  // Until group `group` has completed its steps before step `done`.
  struct Wait {
    int group, done;
  };
  // The next group to hand out, alone on its cache line.
  struct alignas(64) NextGroup {
    std::atomic<int> value{0};
    void Reset() { value.store(0, std::memory_order_relaxed); }
    int Take() { return value.fetch_add(1, std::memory_order_relaxed); }
  };
  int n_, chunk_ = 1, threads_, lines_ = 0, lag_ = 0, groups_ = 0, linesPerGroup_ = 1;
  bool upper_;
  // The steps of group g are steps_[groupBegin_[g] .. groupBegin_[g + 1] - 1].
  std::vector<Step> steps_;
  std::vector<int> groupBegin_;
  std::vector<Wait> waits_;
  std::unique_ptr<Progress[]> progress_;
  NextGroup next_;
};

}  // namespace sparse_detail

#endif
