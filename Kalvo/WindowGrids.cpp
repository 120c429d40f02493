// Reading and checking the window's grids, one file after the other, as the window names them.
#include "WindowGrids.h"

#include <cstddef>
#include <iostream>

#include "GridChecks.h"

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

WindowGrids ReadWindowGrids(const std::string& path) {
  std::cout << "Reading images." << std::endl;
  WindowGrids grids;
  // A missing or rejected grid file reads as an empty grid.
  const std::string nameR = path + "/RbyL.bin";
  const std::string nameG = path + "/GbyL.bin";
  const std::string nameB = path + "/BbyL.bin";
  const Gridel R(nameR);
  const Gridel G(nameG);
  const Gridel B(nameB);
  CheckSameSize(R, nameR, G, nameG);
  CheckSameSize(R, nameR, B, nameB);
  CheckGridValues(R, nameR, GridRole::Ratio);
  CheckGridValues(G, nameG, GridRole::Ratio);
  CheckGridValues(B, nameB, GridRole::Ratio);
  grids.rows = R.NRows();
  grids.cols = R.NCols();
  grids.ratios.push_back(getData(R));
  grids.ratios.push_back(getData(G));
  grids.ratios.push_back(getData(B));

  // The modes are the unbroken run of mode files from index 0.
  for (int i = 0;; ++i) {
    const std::string name = path + "/" + "LumOut_" + std::to_string(i) + ".bin";
    std::cout << "Reading " << name << std::endl;
    const Gridel mode(name);
    if (mode.NCols() == 0) break;
    CheckSameSize(mode, name, R, nameR);
    CheckGridValues(mode, name, GridRole::Mode);
    grids.modes.push_back(getData(mode));
  }
  return grids;
}
