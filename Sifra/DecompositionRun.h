// The decomposition run: the second stage of the job, after the ratio grids are written.
#ifndef SIFRA_DECOMPOSITION_RUN_H
#define SIFRA_DECOMPOSITION_RUN_H

#include <functional>

#include "FitState.h"
#include "Gridel.h"
#include "OutputLayout.h"
#include "ThreadCount.h"

// How the run shows its progress: the fitting's self-overwriting fraction, or one line per fit.
enum class ProgressStyle { Fraction, Lines };

// What a program that runs the decomposition inside itself sets on the engine.
struct EngineHooks {
  // The fits' draws; empty: the process's own rand() sequence.
  FitState::DrawSource Draws;
  // Called after every envelope fit with the fits done and the fits of the whole run; it may
  // throw to stop the run there.
  std::function<void(int Done, int Fits)> AfterFit;
  // Called at the steps of the converged solver's fits and between the iterations of their
  // solves, so that a run can be stopped within a fit (a fit of a large photo takes seconds);
  // it may throw to stop the run there. The capped solver's fits do not call it: they stop at
  // AfterFit.
  std::function<void()> DuringFit;
};

// Decomposes Luminance (its ln(0.1 + L) in the log domain) into NumModes modes and a residue,
// writes them as the mode files of Output's layout and removes the mode files an earlier run
// left after them. Luminance has at least one element. The fits run on up to Threads threads.
// False when a file could not be written or removed (Output has said why); the files written so
// far stay for the caller to take back. Solver chooses how the envelope systems are solved;
// Solves, when given, receives how they ended.
bool RunDecompositionStage(const Gridel& Luminance, int NumModes, bool LogDomain,
                           ProgressStyle Progress, ThreadCount Threads, OutputFiles& Output,
                           EnvelopeSolver Solver = EnvelopeSolver::Capped,
                           SolveSummary* Solves = nullptr,
                           const EngineHooks& Hooks = EngineHooks());

#endif  // SIFRA_DECOMPOSITION_RUN_H
