// Reading and checking the window's grids, one file after the other, as the window names them,
// through the decomposition library's layout and float planes.
#include "WindowGrids.h"

#include <cstddef>
#include <iostream>
#include <stdexcept>

#include "DecompositionLayout.h"
#include "DecompositionLoad.h"
#include "GridChecks.h"
#include "GridFile.h"
#include "GridPlane.h"
#include "ModeFiles.h"

std::unique_ptr<float[]> getData(const Gridel& mat) {
  const int nR = mat.NRows();
  const int nC = mat.NCols();
  std::unique_ptr<float[]> data(new float[static_cast<std::size_t>(nR) * nC]);
  for (int r = 0; r < nR; ++r)
    for (int c = 0; c < nC; ++c)
      data[static_cast<std::size_t>(c) + static_cast<std::size_t>(nC) * (nR - r - 1)] =
          static_cast<float>(mat(r, c));
  return data;
}

namespace {

// A grid file the window reads: a plane with values, or, for a file it cannot take (missing,
// empty, malformed, or without values), the empty grid.
struct WindowFile {
  std::string name;
  GridFileReader in;
  int rows = 0;
  int cols = 0;

  explicit WindowFile(std::string file) : name(std::move(file)) {
    if (in.Open(name, GridShapes::WithValues) != GridFileState::Ready) return;
    rows = in.Rows();
    cols = in.Cols();
  }
  bool Empty() const { return rows == 0; }

  // The values in display order, each checked for the role before it is narrowed.
  std::unique_ptr<float[]> Values(GridRole role) {
    if (Empty()) return std::unique_ptr<float[]>(new float[0]);
    GridPlane plane = ReadGridPlane(in, [role](const double* v, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i)
        if (!GridValueOk(v[i], role)) return i;
      return n;
    });
    if (plane.State == PlaneState::EndsEarly)
      throw std::runtime_error("cannot read grid file " + name + ": data ends early");
    if (plane.State == PlaneState::Refused)
      throw GridValueError(name, plane.RefusedRow, plane.RefusedCol, plane.RefusedValue, role);
    return std::move(plane.Values);
  }
};

}  // namespace

WindowGrids ReadWindowGrids(const std::string& path) {
  std::cout << "Reading images." << std::endl;
  const DecompositionLayout layout(path);
  WindowGrids grids;
  // The sizes of all three first, then their values.
  WindowFile R(layout.RatioFile(0));
  WindowFile G(layout.RatioFile(1));
  WindowFile B(layout.RatioFile(2));
  CheckSameSize(R.rows, R.cols, R.name, G.rows, G.cols, G.name);
  CheckSameSize(R.rows, R.cols, R.name, B.rows, B.cols, B.name);
  grids.rows = R.rows;
  grids.cols = R.cols;
  grids.ratios.push_back(R.Values(GridRole::Ratio));
  grids.ratios.push_back(G.Values(GridRole::Ratio));
  grids.ratios.push_back(B.Values(GridRole::Ratio));

  // The mode files are LumOut_0.bin to LumOut_N.bin (DecompositionLoad.h); each is named as it
  // is read, and so is the one after the last, where the reading stops.
  const ModeFileList modes = FindModeFiles(layout, RecordModeCount(path));
  for (const std::string& name : modes.Files) {
    std::cout << "Reading " << name << std::endl;
    WindowFile mode(name);
    CheckSameSize(mode.rows, mode.cols, name, R.rows, R.cols, R.name);
    grids.modes.push_back(mode.Values(GridRole::Mode));
  }
  if (!modes.Problem.empty()) throw std::runtime_error(modes.Problem);
  std::cout << "Reading " << layout.ModeFile(static_cast<int>(modes.Files.size())) << std::endl;
  return grids;
}
