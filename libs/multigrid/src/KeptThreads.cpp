// The kept threads: each waits on a word of its own for the next job handed to it, and the
// caller on a word the last member to return changes.
#include "KeptThreads.h"

#include <pthread.h>

#include <atomic>
#include <cfenv>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "FpTraps.h"
#include "team_waits.h"

namespace multigrid {
namespace {

// The numbers of jobs and rounds: 31 bits, counted round (they only need to differ from the one
// last seen).
constexpr unsigned kNumberMask = 0x7fffffffu;
unsigned Next(unsigned number) { return (number + 1) & kNumberMask; }

// A number that a thread waits to see change, alone on its cache line; the lowest bit of the
// word says that a thread sleeps on it, so that the writer calls the kernel only then.
class alignas(64) Changes {
 public:
  // Waits until the number differs from `seen`; returns the number seen. A thread whose core
  // other threads share lets them run while it spins.
  unsigned WaitForChange(unsigned seen) {
    return NumberIn(sparse_detail::WaitForWord(
        word_, [seen](int now) { return NumberIn(now) != seen; }, true));
  }
  // Sets the number (of 31 bits), with everything written before, and wakes whoever sleeps on it.
  void Set(unsigned number) {
    if (word_.exchange(static_cast<int>(number << 1), std::memory_order_acq_rel) & 1)
      sparse_detail::WakeAll(word_);
  }
  unsigned Peek() const { return NumberIn(word_.load(std::memory_order_acquire)); }

 private:
  static unsigned NumberIn(int word) { return static_cast<unsigned>(word) >> 1; }
  std::atomic<int> word_{0};
};

class KeptThreads {
 public:
  // Runs the job on up to `team` members, unless another caller has the threads.
  bool TryRun(int team, const std::function<void(int)>& job) {
    std::unique_lock<std::mutex> lock(callers_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    StartUpTo(team - 1);
    const int members =
        team - 1 < static_cast<int>(workers_.size()) ? team : static_cast<int>(workers_.size()) + 1;
    job_ = &job;
    traps_ = fegetexcept();
    round_ = Next(round_);
    unfinished_.store(members - 1, std::memory_order_relaxed);
    for (int m = 1; m < members; m++) {
      Worker& w = *workers_[m - 1];
      w.failure = nullptr;
      w.handed = Next(w.handed);
      w.go.Set(w.handed);
    }
    std::exception_ptr failure;
    try {
      job(0);
    } catch (...) {
      failure = std::current_exception();
    }
    // A round without other members leaves finished_ behind: wait for this round's number.
    for (unsigned seen = finished_.Peek(); members > 1 && seen != round_;)
      seen = finished_.WaitForChange(seen);
    job_ = nullptr;
    for (int m = 1; m < members && !failure; m++) failure = workers_[m - 1]->failure;
    if (failure) std::rethrow_exception(failure);
    return true;
  }

 private:
  struct Worker {
    Changes go;           // the jobs handed to it, counted
    unsigned handed = 0;  // the caller's count of them
    std::exception_ptr failure;
  };

  // Starts kept threads until there are `count`, or until one cannot be started.
  void StartUpTo(int count) {
    while (static_cast<int>(workers_.size()) < count) {
      workers_.push_back(std::make_unique<Worker>());
      Worker& w = *workers_.back();
      const int member = static_cast<int>(workers_.size());
      try {
        std::thread([this, &w, member] { Serve(w, member); }).detach();
      } catch (const std::system_error&) {
        workers_.pop_back();
        return;
      }
    }
  }

  // A kept thread's life: each job handed to it, under the caller's traps.
  void Serve(Worker& w, int member) {
    unsigned seen = 0;
    for (;;) {
      seen = w.go.WaitForChange(seen);
      const unsigned round = round_;
      {
        const ScopedFpTraps sameTraps(traps_);
        try {
          (*job_)(member);
        } catch (...) {
          w.failure = std::current_exception();
        }
      }
      if (unfinished_.fetch_sub(1, std::memory_order_acq_rel) == 1) finished_.Set(round);
    }
  }

  std::mutex callers_;
  std::vector<std::unique_ptr<Worker>> workers_;  // member m runs on workers_[m - 1]
  // The job of the present round, set before its members are handed it.
  const std::function<void(int)>* job_ = nullptr;
  int traps_ = 0;
  unsigned round_ = 0;
  std::atomic<int> unfinished_{0};  // members other than 0 still running the round's job
  Changes finished_;                // the last round all of them have returned from
};

// The process's kept threads, made at the first use. A child made by fork has none of the
// parent's threads: it starts afresh, the parent's record left reachable from here.
std::atomic<KeptThreads*> instance{nullptr};
KeptThreads* beforeFork = nullptr;

void ForgetInChild() {
  beforeFork = instance.load(std::memory_order_relaxed);
  instance.store(nullptr, std::memory_order_relaxed);
}

KeptThreads& Instance() {
  KeptThreads* kept = instance.load(std::memory_order_acquire);
  if (kept) return *kept;
  static const int registered = pthread_atfork(nullptr, nullptr, ForgetInChild);
  (void)registered;
  std::unique_ptr<KeptThreads> fresh(new KeptThreads);
  if (instance.compare_exchange_strong(kept, fresh.get(), std::memory_order_acq_rel))
    return *fresh.release();
  return *kept;
}

}  // namespace

void RunOnKeptThreads(int Team, const std::function<void(int Member)>& Job) {
  if (Team > 1 && Instance().TryRun(Team, Job)) return;
  Job(0);
}

}  // namespace multigrid
