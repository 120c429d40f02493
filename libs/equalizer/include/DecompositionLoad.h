// Loading a decomposition for a run without the window: the three ratio grids and the unbroken
// run of mode files from LumOut_0.bin, as float arrays in display order (bottom row first), the
// same values the window reads (both through the decomposition library's float planes). Unlike
// the window, which shows whatever it finds, a folder that does not hold a decomposition is
// refused with a message naming the file and the reason.
#ifndef DECOMPOSITIONLOAD_H
#define DECOMPOSITIONLOAD_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GridValues.h"
#include "Recompose.h"

struct LoadedDecomposition {
  std::string folder;  // as given
  int rows = 0;
  int cols = 0;
  std::vector<std::unique_ptr<float[]>> modes;  // mode order, the residue last
  std::unique_ptr<float[]> ratios[3];           // R/L, G/L, B/L

  std::size_t Pixels() const { return static_cast<std::size_t>(rows) * cols; }
  // A view for Recompose; valid while this object lives.
  RecomposeInput Input() const;
};

// The grid file `name` as floats in display order: element (r, c) of an nR x nC grid at
// c + nC * (nR - r - 1), each double narrowed to float, as getData gives it. Takes only a grid
// file with values (GridShapes::WithValues); throws std::runtime_error naming the file and the
// reason when the file is missing, unreadable or malformed, and naming the first bad element when a
// value is one the equalizer cannot compute with for a grid of that role (GridValues.h).
std::unique_ptr<float[]> ReadGridDisplayOrder(const std::string& name, int& rows, int& cols,
                                              GridRole role = GridRole::Mode);

// The mode count of the folder's record, when it holds a record that gives one.
std::optional<int> RecordModeCount(const std::string& folder);

// Loads folder/RbyL.bin, GbyL.bin, BbyL.bin and the mode files FindModeFiles names (LumOut_0.bin
// to LumOut_N.bin, N from the record when there is one). The files are read on up to `threads`
// threads, one file per job. Throws std::runtime_error for a folder that is missing, a ratio grid
// or a mode file that cannot be read, a gap or a stray mode file, sizes that differ, no mode, or a
// value the equalizer cannot compute with (naming the file and the first such element).
LoadedDecomposition LoadDecomposition(const std::string& folder, unsigned threads = 1);

#endif
