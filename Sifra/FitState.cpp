// The fits' shared state and the process-wide instance behind the plain signatures.
#include "FitState.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#include "ParallelRegion.h"

double RandScaledByRandMax() { return rand() / static_cast<double>(RAND_MAX); }

FitState::FitState() : FitState(RandScaledByRandMax) {}

FitState::FitState(DrawSource Draws)
    : Draws_(std::move(Draws)), Threads_(ProcessThreads()), Progress_(&std::cout) {}

FitReport* FitState::StartReport() {
  if (!Reports_) return nullptr;
  Reports_->emplace_back();
  return &Reports_->back();
}

FitState& ProcessFitState() {
  static FitState State;
  return State;
}
