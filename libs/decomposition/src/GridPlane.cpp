// Reading a grid file into a float plane, bottom row first.
#include "GridPlane.h"

#include <algorithm>
#include <vector>

GridPlane ReadGridPlane(GridFileReader& reader, const PlaneValueCheck& check) {
  GridPlane plane;
  plane.Rows = reader.Rows();
  plane.Cols = reader.Cols();
  const std::size_t nR = static_cast<std::size_t>(plane.Rows);
  const std::size_t nC = static_cast<std::size_t>(plane.Cols);
  std::unique_ptr<float[]> out(new float[nR * nC]);
  if (nR * nC > 0) {
    // Blocks of about 256 KB: they stay in the cache, and freed they cost no resident memory.
    const std::size_t blockRows = std::max<std::size_t>(1, (std::size_t(1) << 15) / nC);
    std::vector<double> block(std::min(nR, blockRows) * nC);
    for (std::size_t r0 = 0; r0 < nR; r0 += blockRows) {
      const std::size_t rows = std::min(blockRows, nR - r0);
      if (!reader.ReadRows(block.data(), static_cast<std::int64_t>(rows))) {
        plane.State = PlaneState::EndsEarly;
        return plane;
      }
      if (check) {
        const std::size_t taken = check(block.data(), rows * nC);
        if (taken < rows * nC) {
          plane.State = PlaneState::Refused;
          plane.RefusedRow = static_cast<std::int64_t>(r0 + taken / nC);
          plane.RefusedCol = static_cast<std::int64_t>(taken % nC);
          plane.RefusedValue = block[taken];
          return plane;
        }
      }
      for (std::size_t i = 0; i < rows; ++i) {
        // File row r is display row nR - 1 - r.
        float* dst = out.get() + nC * (nR - 1 - (r0 + i));
        const double* src = block.data() + i * nC;
        for (std::size_t c = 0; c < nC; ++c) dst[c] = static_cast<float>(src[c]);
      }
    }
  }
  plane.Values = std::move(out);
  return plane;
}
