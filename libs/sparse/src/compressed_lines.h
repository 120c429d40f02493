// Helpers shared by the compressed-row and compressed-column matrices, which
// keep the same structure along different axes: a "line" is a row of the one
// and a column of the other.
#ifndef COMPRESSED_LINES_H
#define COMPRESSED_LINES_H

#include "MV_Vector_int.h"

namespace sparse_detail {

// Counting-sort set-up for nz entries, entry k lying in line lineOf(k): fills
// ptr (lines + 1 pointers, ptr(0) == 0) with the line starts and returns one
// insertion cursor per line, each at its line's start.
template <class LineOf>
MV_Vector_int LineCursors(int lines, int nz, LineOf lineOf, MV_Vector_int& ptr) {
  MV_Vector_int tally(lines + 1, 0);
  for (int k = 0; k < nz; k++) tally(lineOf(k))++;
  ptr(0) = 0;
  for (int j = 0; j < lines; j++) ptr(j + 1) = ptr(j) + tally(j);
  tally = ptr;
  return tally;
}

// Position of the first entry of line `line` whose index is `index`, or -1 if
// the line stores none; the line must exist.
inline int FindInLine(const MV_Vector_int& ptr, const MV_Vector_int& ind, int line, int index) {
  for (int p = ptr(line); p < ptr(line + 1); p++)
    if (ind(p) == index) return p;
  return -1;
}

}  // namespace sparse_detail

#endif
