// Checks of the grids the window loads, before any of their values is computed with: sizes that
// differ name both files, and a value it cannot compute with (GridValues.h) names the file and
// the first bad element.
#ifndef GRIDCHECKS_H
#define GRIDCHECKS_H

#include <sstream>
#include <stdexcept>
#include <string>

#include "GridValues.h"
#include "Gridel.h"

// "incompatible sizes", with the two files and their sizes for the user.
class GridSizeMismatch : public std::runtime_error {
 public:
  explicit GridSizeMismatch(const std::string& detail)
      : std::runtime_error("incompatible sizes"), _detail(detail) {}
  const std::string& Detail() const { return _detail; }

 private:
  std::string _detail;
};

inline std::string GridSizeText(int Rows, int Cols) {
  std::ostringstream s;
  s << Rows << " x " << Cols;
  // The grid reader gives an empty grid for a file it cannot take.
  if (Rows == 0 || Cols == 0) s << " (missing, or not a grid file)";
  return s.str();
}

inline std::string GridSizeText(const Gridel& G) { return GridSizeText(G.NRows(), G.NCols()); }

// Throws GridSizeMismatch when grid X (XRows x XCols, read from XName) and grid Y differ in rows
// or columns.
inline void CheckSameSize(int XRows, int XCols, const std::string& XName, int YRows, int YCols,
                          const std::string& YName) {
  if (XRows == YRows && XCols == YCols) return;
  throw GridSizeMismatch(XName + " is " + GridSizeText(XRows, XCols) + " but " + YName + " is " +
                         GridSizeText(YRows, YCols) + " (rows x columns).");
}

inline void CheckSameSize(const Gridel& X, const std::string& XName, const Gridel& Y,
                          const std::string& YName) {
  CheckSameSize(X.NRows(), X.NCols(), XName, Y.NRows(), Y.NCols(), YName);
}

// Throws std::runtime_error naming Name and the first bad element, rows in order and columns in
// order within a row, when a value of G is not finite or too large, or a ratio is negative.
inline void CheckGridValues(const Gridel& G, const std::string& Name, GridRole Role) {
  for (int r = 0; r < G.NRows(); ++r)
    for (int c = 0; c < G.NCols(); ++c)
      if (!GridValueOk(G(r, c), Role)) throw GridValueError(Name, r, c, G(r, c), Role);
}

#endif
