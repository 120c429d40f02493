// Times a scope into a report field. Without a field to fill the clock is never read, so a run
// without a report pays nothing for it.
#ifndef SIFRA_SCOPED_TIMER_H
#define SIFRA_SCOPED_TIMER_H

#include <chrono>

class ScopedTimer {
 public:
  // Seconds, when not null, receives the time from here to Stop() or to the end of the scope.
  explicit ScopedTimer(double* Seconds) : Seconds_(Seconds) {
    if (Seconds_) Start_ = Clock::now();
  }
  ~ScopedTimer() { Stop(); }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

  // Stores the time so far; later calls and the end of the scope change nothing.
  void Stop() {
    if (!Seconds_) return;
    *Seconds_ = std::chrono::duration<double>(Clock::now() - Start_).count();
    Seconds_ = nullptr;
  }

 private:
  using Clock = std::chrono::steady_clock;
  double* Seconds_;
  Clock::time_point Start_;
};

// The field Member of Report, or null without a report: the target of a ScopedTimer.
template <typename Report>
double* TimingOf(Report* R, double Report::*Member) {
  return R ? &(R->*Member) : nullptr;
}

#endif  // SIFRA_SCOPED_TIMER_H
