// The state that a sequence of envelope fits shares: how many fits came before (the statistics
// window alternates with it), where the random draws come from, how many threads the fits may
// use, where the timings go and where the progress line is printed. The sifting engine owns one for
// its fits; the fitting's plain signatures use the process-wide one.
#ifndef SIFRA_FIT_STATE_H
#define SIFRA_FIT_STATE_H

#include <functional>
#include <iosfwd>
#include <utility>
#include <vector>

#include "FitReport.h"
#include "FreeCores.h"
#include "ThreadCount.h"

class Gridel;
struct EnvelopeStencils;

// rand() / RAND_MAX: the draws of every run. rand() is never seeded, so each process draws the
// same sequence, and nothing else in the program may draw from it.
double RandScaledByRandMax();

// How the envelope systems are solved: capped is conjugate gradient with ILU(0), stopped after
// 195 iterations whatever its residual; converged is the multigrid engine, solved to a relative
// residual of 1e-9 or failed.
enum class EnvelopeSolver { Capped, Converged };

// How the envelope systems of the fits so far ended.
struct SolveSummary {
  int Systems = 0;
  int AboveTolerance = 0;    // systems that ended above a relative residual of 1e-6
  double WorstResidual = 0;  // the largest final relative residual
  void Note(double Residual) {
    ++Systems;
    if (Residual > 1e-6) ++AboveTolerance;
    if (Residual > WorstResidual) WorstResidual = Residual;
  }
};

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
  // The threads a step of a fit (the extrema, the rows, the solves) may use: the run's count, or
  // fewer where other programs hold some of the cores (ThreadsForFreeCores).
  ThreadCount Threads() const { return ThreadsForFreeCores(Threads_); }

  // Where each fit appends its report from now on; null (the default) asks for none.
  void ReportTo(std::vector<FitReport>* Reports) { Reports_ = Reports; }
  std::vector<FitReport>* Reports() const { return Reports_; }
  // The entry for the fit that starts now, or null when no report is asked for.
  FitReport* StartReport();

  // Where the fits print their self-overwriting progress line and the newline that ends it;
  // null prints nothing.
  void ProgressTo(std::ostream* Progress) { Progress_ = Progress; }
  std::ostream* Progress() const { return Progress_; }

  // The solver of the fits from now on; capped unless chosen.
  void SolveWith(EnvelopeSolver Solver) { Solver_ = Solver; }
  EnvelopeSolver Solver() const { return Solver_; }

  // The iterations after which a converged solve fails (a generous bound unless chosen).
  void BoundIterations(int Iterations) { IterationBound_ = Iterations; }
  int IterationBound() const { return IterationBound_; }

  // Called after each converged solve with the fit's stencils, its signal, which system (true:
  // A, the lower envelope) and its solution before clipping, which it may replace: tests compare
  // it with a direct solve of the same system, or put that in its place.
  using SolveInspector =
      std::function<void(const EnvelopeStencils&, const Gridel&, bool, std::vector<double>&)>;
  void InspectSolvesWith(SolveInspector Inspect) { Inspect_ = std::move(Inspect); }
  const SolveInspector& Inspector() const { return Inspect_; }

  // Called at the steps of every fit from now on and between the iterations of its solves; what
  // it throws ends the fit there.
  void PollDuringSolves(std::function<void()> Poll) { Poll_ = std::move(Poll); }
  const std::function<void()>& SolvePoll() const { return Poll_; }
  // The call at a step of a fit, when one is set.
  void PollNow() const {
    if (Poll_) Poll_();
  }

  // The outcome of every system solved with this state.
  const SolveSummary& Solves() const { return Solves_; }
  void NoteSolve(double Residual) { Solves_.Note(Residual); }

 private:
  int Fits_ = 0;
  DrawSource Draws_;
  ThreadCount Threads_;
  std::vector<FitReport>* Reports_ = nullptr;
  std::ostream* Progress_;
  EnvelopeSolver Solver_ = EnvelopeSolver::Capped;
  SolveSummary Solves_;
  SolveInspector Inspect_;
  std::function<void()> Poll_;
  int IterationBound_ = 1000;
};

// The state of the fits called through the signatures without a FitState. Fits on it must not
// overlap.
FitState& ProcessFitState();

// The sequence of RandScaledByRandMax in a fresh process (rand() never seeded), drawn from a
// state of its own: a run inside a program that has decomposed before, or that runs several
// decompositions at once, draws what the decomposer's own process draws.
FitState::DrawSource FreshProcessDraws();

#endif  // SIFRA_FIT_STATE_H
