// The numbers rand() yields in a fresh process (glibc: the additive generator seeded with 1),
// produced from a private state, so that tests can hand a fit the draws of a fresh run without
// a fresh process and without touching the process's own rand().
#ifndef DECOMP_FRESH_DRAWS_H
#define DECOMP_FRESH_DRAWS_H

#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "FitState.h"

class FreshRandSequence {
 public:
  FreshRandSequence() { initstate_r(1, State_, sizeof State_, &Data_); }
  FreshRandSequence(const FreshRandSequence&) = delete;
  FreshRandSequence& operator=(const FreshRandSequence&) = delete;
  int Next() {
    int32_t v;
    random_r(&Data_, &v);
    return v;
  }
  // The next draw as the fitting scales it.
  double NextDraw() { return Next() / static_cast<double>(RAND_MAX); }
  // u1, u2 per pixel for n pixels.
  std::vector<double> Draws(int n) {
    std::vector<double> D(2 * static_cast<std::size_t>(n));
    for (double& u : D) u = NextDraw();
    return D;
  }

 private:
  char State_[128];  // the size of glibc's default state, which rand() uses
  random_data Data_{};
};

// A draw source that yields a fresh process's rand() sequence; its copies share one sequence, so
// fits given copies draw one after the other as they would from rand().
inline FitState::DrawSource FreshRandDraws() {
  auto Sequence = std::make_shared<FreshRandSequence>();
  return [Sequence] { return Sequence->NextDraw(); };
}

#endif  // DECOMP_FRESH_DRAWS_H
