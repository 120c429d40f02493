// The fits' shared state and the process-wide instance behind the plain signatures.
#include "FitState.h"

#include <array>
#include <cstdlib>
#include <iostream>
#include <memory>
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

FitState::DrawSource FreshProcessDraws() {
  // rand() is random() of the C library, whose state starts as initstate(1, ..., 128) gives it.
  struct Sequence {
    std::array<char, 128> Table{};
    random_data Data{};
  };
  auto State = std::make_shared<Sequence>();
  initstate_r(1, State->Table.data(), State->Table.size(), &State->Data);
  return [State]() {
    int32_t Value = 0;
    random_r(&State->Data, &Value);
    return Value / static_cast<double>(RAND_MAX);
  };
}
