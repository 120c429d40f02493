// How many threads a piece of work may use, handed from a program's main to every parallel loop
// as a value instead of through OpenMP's process-wide setting, and the one rule that sizes a team
// from the work. The size of a team decides only how fast a loop runs, never what it computes.
#ifndef THREAD_COUNT_H
#define THREAD_COUNT_H

// A count of threads, at least one.
class ThreadCount {
 public:
  explicit ThreadCount(int count) : count_(count > 1 ? count : 1) {}
  int Value() const { return count_; }

 private:
  int count_;
};

// The team for `work` items when a thread is worth starting only for `grain` of them or more: one
// thread per `grain` items, at least one and at most `allowed`. The callers' grains: 1 for loops
// whose items cost much (the grid's rows, the envelope rows' shares), 2048 rows of a system for
// the solver and the ILU, 64 pixels of a picture row for the envelope solves (SolverThreads).
inline int TeamSize(ThreadCount allowed, long work, long grain) {
  const long useful = grain > 1 ? work / grain : work;
  if (useful <= 1) return 1;
  return useful < allowed.Value() ? static_cast<int>(useful) : allowed.Value();
}

#endif  // THREAD_COUNT_H
