// Grid files no decomposition writes, as a damaged disk or a hostile user hands them over: one
// element of a written grid file replaced by a value the equalizer refuses. Header only: the
// test's own target brings the grid variant (Gridel or GridelEq).
#ifndef TEST_SUPPORT_SPOILED_GRIDS_H
#define TEST_SUPPORT_SPOILED_GRIDS_H

#include <cstdint>
#include <cstring>
#include <string>

#include "Gridel.h"

// The double with these bits: NaNs of a chosen kind (signalling, negative), which
// std::numeric_limits does not promise.
inline double DoubleFromBits(std::uint64_t Bits) {
  double V;
  std::memcpy(&V, &Bits, sizeof V);
  return V;
}

inline const double kSignallingNaN = DoubleFromBits(0x7FF4000000000000ull);

// A case of a table of spoiled decompositions: the grid file, the value put into it, and how
// the refusal names that value.
struct SpoiledElement {
  const char* File;
  double Value;
  std::string Fault;
};

// Puts Value at row 1, column 3 of the grid file Name (an element in neither the first row nor
// the first column, so that a message naming it shows both); true when the file is written.
inline bool SpoilElement(const std::string& Name, double Value) {
  Gridel G(Name);
  G(1, 3) = Value;
  return G.BinaryWrite(Name);
}

#endif  // TEST_SUPPORT_SPOILED_GRIDS_H
