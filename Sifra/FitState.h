// The state that a sequence of envelope fits shares: how many fits came before (the statistics
// window alternates with it), where the random draws come from, how many threads the fits may
// use, where the timings go and where the progress line is printed. The sifting engine owns one for
// its fits; the fitting's plain signatures use the process-wide one.
#ifndef SIFRA_FIT_STATE_H
#define SIFRA_FIT_STATE_H

#include <functional>
#include <iosfwd>
#include <vector>

#include "FitReport.h"
#include "ThreadCount.h"

// rand() / RAND_MAX: the draws of every run. rand() is never seeded, so each process draws the
// same sequence, and nothing else in the program may draw from it.
double RandScaledByRandMax();

class FitState {
 public:
  // One number in [0, 1] per call.
  using DrawSource = std::function<double()>;

  // No fit made yet, draws from RandScaledByRandMax, the process's default thread count, no
  // report, the progress line on standard output.
  FitState();
  // The same with another draw source (tests replay a known sequence without touching rand()).
  explicit FitState(DrawSource Draws);

  // Fits made with this state so far. The next fit uses the 3 x 3 statistics window after an
  // even number of them and the 5 x 5 window after an odd number.
  int Fits() const { return Fits_; }
  bool NextFitUsesWideWindow() const { return (Fits_ % 2) != 0; }
  void CountFit() { ++Fits_; }

  const DrawSource& Draws() const { return Draws_; }

  // The threads every fit may use from now on; the results are the same on any count.
  void UseThreads(ThreadCount threads) { Threads_ = threads; }
  ThreadCount Threads() const { return Threads_; }

  // Where each fit appends its report from now on; null (the default) asks for none.
  void ReportTo(std::vector<FitReport>* Reports) { Reports_ = Reports; }
  std::vector<FitReport>* Reports() const { return Reports_; }
  // The entry for the fit that starts now, or null when no report is asked for.
  FitReport* StartReport();

  // Where the fits print their self-overwriting progress line and the newline that ends it;
  // null prints nothing.
  void ProgressTo(std::ostream* Progress) { Progress_ = Progress; }
  std::ostream* Progress() const { return Progress_; }

 private:
  int Fits_ = 0;
  DrawSource Draws_;
  ThreadCount Threads_;
  std::vector<FitReport>* Reports_ = nullptr;
  std::ostream* Progress_;
};

// The state of the fits called through the signatures without a FitState. Fits on it must not
// overlap.
FitState& ProcessFitState();

// The sequence of RandScaledByRandMax in a fresh process (rand() never seeded), drawn from a
// state of its own: a run inside a program that has decomposed before, or that runs several
// decompositions at once, draws what the decomposer's own process draws.
FitState::DrawSource FreshProcessDraws();

#endif  // SIFRA_FIT_STATE_H
