// The decomposition run: the input grid (ln(0.1 + L) in the log domain), the sifting, and the
// mode files, written only once the whole decomposition has finished.
#include "DecompositionRun.h"

#include <cmath>
#include <iostream>
#include <utility>

#include "EMDecomposer2D.h"
#include "RowShares.h"

bool RunDecompositionStage(const Gridel& Luminance, int NumModes, bool LogDomain,
                           ProgressStyle Progress, ThreadCount Threads, OutputFiles& Output,
                           EnvelopeSolver Solver, SolveSummary* Solves, const EngineHooks& Hooks) {
  const int Rows = Luminance.NRows();
  const int Cols = Luminance.NCols();
  Gridel Input(Rows, Cols);
  FitState Fitting = Hooks.Draws ? FitState(Hooks.Draws) : FitState();
  Fitting.UseThreads(Threads);
  Fitting.SolveWith(Solver);
  if (Hooks.DuringFit) Fitting.PollDuringSolves(Hooks.DuringFit);
  EMDecomposer2D Engine(std::move(Fitting));
  if (Progress == ProgressStyle::Lines) Engine.ShowProgressAsLines(std::cout);
  if (Hooks.AfterFit) Engine.CallAfterEveryFit(Hooks.AfterFit);

  if (LogDomain) {
    // The offset keeps the logarithm finite: L >= 0.01, so a black pixel gives ln 0.11.
    ForRowsInTurn(Threads, Rows, [&](int i) {
      for (int j = 0; j < Cols; ++j) Input(i, j) = std::log(0.1 + Luminance(i, j));
    });
    std::cout << " Decomposing in log domain " << std::endl;
    Engine.RunDecomposition(Input, NumModes);
  } else {
    Engine.RunDecomposition(Luminance, NumModes);
  }

  if (Solves) *Solves = Engine.Fitting().Solves();
  const int K = static_cast<int>(Engine.Modes.size());
  for (int i = 0; i < K; ++i) {
    std::cout << "Writing Mode " << i << " of  ->" << K << std::endl;
    if (!Output.WriteGrid(Engine.Modes[i], Output.Layout().ModeFile(i))) return false;
  }
  return Output.RemoveStaleModeFiles(K);
}
