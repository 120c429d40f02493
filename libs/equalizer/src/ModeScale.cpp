// ModeScale: the decomposer's window rule, K(k) = 2^k + 1 for its modes k = 1, 2, ...
#include "ModeScale.h"

long ModeWindow(int k) { return k < 0 || k > 29 ? 0 : (2L << k) + 1; }

std::string ModeScaleText(int k, int M) {
  if (k == M - 1) {
    if (M == 1) return "residue";
    return "residue, > " + std::to_string(ModeWindow(k - 1)) + " px";
  }
  return std::to_string(ModeWindow(k)) + " px";
}
