// The values the equalizer can compute with, tested one by one as grids are loaded (by the window
// through Gridel, GridChecks.h, and by the headless reader straight from the files).
//
// The recomposition runs under the floating-point traps. A NaN (a signalling one already when it
// is narrowed to float), an infinity, or a value so large that the sliders' range could carry a
// sum past the float range would end the process with SIGFPE, at load or at a later click; a
// negative colour ratio would make the gamma power invalid. Every test here looks at bits or
// compares finite values only, so it raises nothing under the traps.
#ifndef GRIDVALUES_H
#define GRIDVALUES_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "GainRange.h"

// The largest magnitude a loaded value may have. Log-luminance modes stay within a few units and
// ratios within a few hundred; at 1e20 neither a mode's sum over every pixel (for its mean) nor
// the sum over the modes at the sliders' extremes (-1 to 3) can leave the float range for any
// grid that fits in memory.
constexpr double kLargestGridMagnitude = 1e20;
static_assert(kLowestGain >= -3.0f && kHighestGain <= 3.0f, "the bound assumes gains within 3");

enum class GridRole { Mode, Ratio };

// True when v is finite, within kLargestGridMagnitude, and not negative for a ratio. Looks at
// bits and compares finite values only.
inline bool GridValueOk(double v, GridRole Role) {
  std::uint64_t Bits;
  std::memcpy(&Bits, &v, sizeof Bits);
  if (((Bits >> 52) & 0x7FF) == 0x7FF) return false;
  if (std::fabs(v) > kLargestGridMagnitude) return false;
  return Role == GridRole::Mode || !(v < 0.0);
}

// What is wrong with the value v for a grid of the given role, or "" when nothing is.
inline std::string GridValueFault(double v, GridRole Role) {
  std::uint64_t Bits;
  std::memcpy(&Bits, &v, sizeof Bits);
  const std::uint64_t Exponent = (Bits >> 52) & 0x7FF;
  const std::uint64_t Fraction = Bits & ((std::uint64_t(1) << 52) - 1);
  const bool Negative = (Bits >> 63) != 0;
  if (Exponent == 0x7FF) {
    const char* What = Fraction == 0 ? (Negative ? "-infinity" : "+infinity")
                       // The quiet bit is the fraction's highest.
                       : (Fraction >> 51) != 0 ? "NaN"
                                               : "a signalling NaN";
    return std::string(What) + ", not a finite number";
  }
  std::ostringstream s;
  if (std::fabs(v) > kLargestGridMagnitude) {
    s << v << ", beyond the largest magnitude the equalizer takes (" << kLargestGridMagnitude
      << ")";
    return s.str();
  }
  if (Role == GridRole::Ratio && Negative && v != 0.0) {
    s << v << ", and a colour ratio cannot be negative";
    return s.str();
  }
  return "";
}

// The refusal of the value v at row r, column c of the grid file Name.
inline std::runtime_error GridValueError(const std::string& Name, long long r, long long c,
                                         double v, GridRole Role) {
  std::ostringstream s;
  s << "cannot load " << Name << ": the element at row " << r << ", column " << c << " is "
    << GridValueFault(v, Role) << ".";
  return std::runtime_error(s.str());
}

#endif
