// Checks of the grids the equalizer loads, before any of their values is computed with.
//
// The recomposition runs under the floating-point traps. A NaN (a signalling one already when it
// is narrowed to float), an infinity, or a value so large that the sliders' range could carry a
// sum past the float range would end the process with SIGFPE, at load or at a later click; a
// negative colour ratio would make the gamma power invalid. Such grids are refused at load with
// the file and the first bad element. Every test on a value looks at its bits or compares finite
// values only, so the check itself raises nothing under the traps.
#ifndef GRIDCHECKS_H
#define GRIDCHECKS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Gridel.h"

// The largest magnitude a loaded value may have. Log-luminance modes stay within a few units and
// ratios within a few hundred; at 1e20 neither a mode's sum over every pixel (for its mean) nor
// the sum over the modes at the sliders' extremes (-1 to 3) can leave the float range for any
// grid that fits in memory.
constexpr double kLargestGridMagnitude = 1e20;

// "incompatible sizes", with the two files and their sizes for the user.
class GridSizeMismatch : public std::runtime_error {
 public:
  explicit GridSizeMismatch(const std::string& detail)
      : std::runtime_error("incompatible sizes"), _detail(detail) {}
  const std::string& Detail() const { return _detail; }

 private:
  std::string _detail;
};

inline std::string GridSizeText(const Gridel& G) {
  std::ostringstream s;
  s << G.NRows() << " x " << G.NCols();
  // The grid reader gives an empty grid for a file it cannot take.
  if (G.NRows() == 0 || G.NCols() == 0) s << " (missing, or not a grid file)";
  return s.str();
}

// Throws GridSizeMismatch when X (read from XName) and Y (from YName) differ in rows or columns.
inline void CheckSameSize(const Gridel& X, const std::string& XName, const Gridel& Y,
                          const std::string& YName) {
  if (X.NRows() == Y.NRows() && X.NCols() == Y.NCols()) return;
  throw GridSizeMismatch(XName + " is " + GridSizeText(X) + " but " + YName + " is " +
                         GridSizeText(Y) + " (rows x columns).");
}

enum class GridRole { Mode, Ratio };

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

// Throws std::runtime_error naming Name and the first bad element, rows in order and columns in
// order within a row, when a value of G is not finite or too large, or a ratio is negative.
inline void CheckGridValues(const Gridel& G, const std::string& Name, GridRole Role) {
  for (int r = 0; r < G.NRows(); ++r)
    for (int c = 0; c < G.NCols(); ++c) {
      const std::string Fault = GridValueFault(G(r, c), Role);
      if (Fault.empty()) continue;
      std::ostringstream s;
      s << "cannot load " << Name << ": the element at row " << r << ", column " << c << " is "
        << Fault << ".";
      throw std::runtime_error(s.str());
    }
}

#endif
