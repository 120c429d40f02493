// How many threads a piece of work may use, handed from a program's main to every parallel loop
// as a value instead of through OpenMP's process-wide setting, and the one rule that sizes a team
// from the work. The size of a team decides only how fast a loop runs, never what it computes.
#ifndef THREAD_COUNT_H
#define THREAD_COUNT_H

// A count of threads, at least one.
class ThreadCount {
 public:
  explicit ThreadCount(int Count) : Count_(Count > 1 ? Count : 1) {}
  int Value() const { return Count_; }
  bool operator==(const ThreadCount& Other) const { return Count_ == Other.Count_; }

 private:
  int Count_;
};

// The team for Work items when a thread is worth starting only for at least Grain of them: one
// thread per Grain items, at least one and at most Allowed.
inline int TeamSize(ThreadCount Allowed, long Work, long Grain) {
  const long Useful = Grain > 1 ? Work / Grain : Work;
  if (Useful <= 1) return 1;
  return Useful < Allowed.Value() ? static_cast<int>(Useful) : Allowed.Value();
}

#endif  // THREAD_COUNT_H
