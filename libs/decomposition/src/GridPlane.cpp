// Reading a grid file into a float plane, bottom row first.
#include "GridPlane.h"

#include <algorithm>
#include <vector>

GridPlane ReadGridPlane(GridFileReader& Reader, const PlaneValueCheck& Check) {
  GridPlane Plane;
  Plane.Rows = Reader.Rows();
  Plane.Cols = Reader.Cols();
  const std::size_t nR = static_cast<std::size_t>(Plane.Rows);
  const std::size_t nC = static_cast<std::size_t>(Plane.Cols);
  std::unique_ptr<float[]> Out(new float[nR * nC]);
  if (nR * nC > 0) {
    // Blocks of about 256 KB: they stay in the cache, and freed they cost no resident memory.
    const std::size_t BlockRows = std::max<std::size_t>(1, (std::size_t(1) << 15) / nC);
    std::vector<double> Block(std::min(nR, BlockRows) * nC);
    for (std::size_t R0 = 0; R0 < nR; R0 += BlockRows) {
      const std::size_t Rows = std::min(BlockRows, nR - R0);
      if (!Reader.ReadRows(Block.data(), static_cast<std::int64_t>(Rows))) {
        Plane.State = PlaneState::EndsEarly;
        return Plane;
      }
      if (Check) {
        const std::size_t Taken = Check(Block.data(), Rows * nC);
        if (Taken < Rows * nC) {
          Plane.State = PlaneState::Refused;
          Plane.RefusedRow = static_cast<std::int64_t>(R0 + Taken / nC);
          Plane.RefusedCol = static_cast<std::int64_t>(Taken % nC);
          Plane.RefusedValue = Block[Taken];
          return Plane;
        }
      }
      for (std::size_t i = 0; i < Rows; ++i) {
        // File row r is display row nR - 1 - r.
        float* Dst = Out.get() + nC * (nR - 1 - (R0 + i));
        const double* Src = Block.data() + i * nC;
        for (std::size_t c = 0; c < nC; ++c) Dst[c] = static_cast<float>(Src[c]);
      }
    }
  }
  Plane.Values = std::move(Out);
  return Plane;
}
