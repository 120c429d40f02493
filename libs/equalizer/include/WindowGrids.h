// The decomposition as the window loads it: the three colour ratio grids and the unbroken run
// of luminance mode files from index 0, read and checked before anything of the window exists.
// The program reads them before it opens the display, so a folder the window could not show is
// refused the same way with or without an X server, and without depending on one.
#ifndef WINDOWGRIDS_H
#define WINDOWGRIDS_H

#include <memory>
#include <string>
#include <vector>

#include "Gridel.h"

// The grid's values as floats in display order: element (r, c) at c + nC * (nR - r - 1).
std::unique_ptr<float[]> getData(const Gridel& mat);

struct WindowGrids {
  int rows = 0;
  int cols = 0;
  std::vector<std::unique_ptr<float[]>> ratios;       // R, G, B over L, display order
  std::vector<std::unique_ptr<const float[]>> modes;  // mode 0 first, display order
};

// Reads path + "/RbyL.bin", "/GbyL.bin", "/BbyL.bin" and the mode files FindModeFiles names,
// saying each on standard output ("Reading images.", "Reading <mode file>"). A missing or
// rejected ratio grid, and one that holds no values, reads as an empty grid. Throws
// GridSizeMismatch ("incompatible sizes", with the two files) for grids of different sizes, and
// std::runtime_error for a damaged, missing or stray mode file (FindModeFiles' Problem) and for a
// value the equalizer cannot compute with (GridChecks.h).
WindowGrids ReadWindowGrids(const std::string& path);

#endif
