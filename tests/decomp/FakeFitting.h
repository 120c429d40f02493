// A stand-in for the envelope fitting that records every call, so that the sifting engine can be
// checked against what it hands to the fitting.
#ifndef DECOMP_FAKE_FITTING_H
#define DECOMP_FAKE_FITTING_H

#include <vector>

#include "Gridel.h"

struct FitCall {
  Gridel Signal{0, 0};
  Gridel MinMarks{0, 0};
  Gridel MaxMarks{0, 0};
  Gridel ExtremaSource{0, 0};
  double Alpha = 0;
  int KSize = 0;
  int Leniency = -1;
  bool MarksOnly = true;
};

// Every call of the fake since the last Clear. The fake's envelopes are Signal - 1 and
// Signal + 3, so each sift adds exactly 1 to the signal.
std::vector<FitCall>& FitCalls();

#endif  // DECOMP_FAKE_FITTING_H
