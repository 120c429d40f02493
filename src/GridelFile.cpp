// Grid file reading and writing: int32 rows, int32 columns, then rows x columns doubles in
// row-major order, all little-endian, exactly 8 + 8 * rows * columns bytes.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "Gridel.h"

namespace {

constexpr std::int64_t HeaderBytes = 8;
constexpr std::int32_t MaxRowsWithoutColumns = 1 << 20;

// Reports a file that cannot be opened or read as a grid. The equalizer probes for mode files
// until one is missing, so its variant stays silent.
void ReportUnreadable(const std::string& Message) {
#ifndef GRIDEL_EQUALIZER_VARIANT
  std::cerr << Message << std::endl;
#else
  (void)Message;
#endif
}

}  // namespace

void Gridel::Open(const std::string& Fname) {
  // Any failure below leaves the grid without rows; the grid is replaced only once the whole
  // file has been read and checked.
  _V.clear();
  std::ifstream In(Fname, std::ios::in | std::ios::binary);
  if (!In) {
    ReportUnreadable("Cannot open file " + Fname);
    return;
  }
  In.seekg(0, std::ios::end);
  const std::streamoff FileBytes = In.tellg();
  In.seekg(0, std::ios::beg);
  if (FileBytes < 0 || !In) {
    ReportUnreadable("Cannot open file " + Fname);
    return;
  }
  if (FileBytes == 0) return;  // an empty file is the empty grid
  if (FileBytes < HeaderBytes) {
    ReportUnreadable("Malformed grid file " + Fname + ": shorter than its 8-byte header");
    return;
  }
  std::int32_t nR = 0;
  std::int32_t nC = 0;
  In.read(reinterpret_cast<char*>(&nR), sizeof nR);
  In.read(reinterpret_cast<char*>(&nC), sizeof nC);
  if (!In) {
    ReportUnreadable("Cannot open file " + Fname);
    return;
  }
  // The element count must fit a 32-bit signed product, and the file must hold exactly the
  // announced data: checked before anything is allocated, so a bad header cannot make the reader
  // allocate or read beyond what the file holds.
  const std::int64_t Count = static_cast<std::int64_t>(nR) * nC;
  if (nR < 0 || nC < 0 || Count >= (std::int64_t(1) << 31)) {
    ReportUnreadable("Malformed grid file " + Fname + ": invalid size " + std::to_string(nR) +
                     " x " + std::to_string(nC));
    return;
  }
  // Rows without columns cost memory but no file bytes: their number is bounded too, far beyond
  // the height of any picture, so that an 8-byte file cannot demand gigabytes of empty rows.
  if (nC == 0 && nR > MaxRowsWithoutColumns) {
    ReportUnreadable("Malformed grid file " + Fname + ": " + std::to_string(nR) +
                     " rows without columns");
    return;
  }
  const std::int64_t DataBytes = Count * static_cast<std::int64_t>(sizeof(double));
  if (FileBytes != HeaderBytes + DataBytes) {
    ReportUnreadable("Malformed grid file " + Fname + ": " + std::to_string(FileBytes) +
                     " bytes where a " + std::to_string(nR) + " x " + std::to_string(nC) +
                     " grid takes " + std::to_string(HeaderBytes + DataBytes));
    return;
  }
  std::vector<double> Buffer(static_cast<std::size_t>(Count));
  In.read(reinterpret_cast<char*>(Buffer.data()), static_cast<std::streamsize>(DataBytes));
  if (In.gcount() != DataBytes) {
    ReportUnreadable("Malformed grid file " + Fname + ": data ends early");
    return;
  }
  // Rows are made one by one: a header of 0 rows by many columns allocates nothing.
  std::vector<Row> V(nR);
  for (std::int32_t i = 0; i < nR; ++i) {
    V[i].resize(nC);
    if (nC > 0) std::memcpy(V[i].data(), Buffer.data() + std::int64_t(i) * nC, nC * sizeof(double));
  }
  _V.swap(V);
}

bool Gridel::BinaryWrite(const std::string& fname) const {
  if (_V.empty()) return true;  // nothing to write: no line, no file
  const std::int32_t nR = NRows();
  const std::int32_t nC = NCols();
  std::cout << "Writing " << fname << " of size " << nR << " x " << nC << std::endl;

  std::vector<double> Buffer(static_cast<std::size_t>(nR) * nC);
  for (std::int32_t i = 0; i < nR; ++i)
    if (nC > 0)
      std::memcpy(Buffer.data() + std::int64_t(i) * nC, _V[i].data(), nC * sizeof(double));

  std::ofstream Out(fname, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!Out) return false;
  Out.write(reinterpret_cast<const char*>(&nR), sizeof nR);
  Out.write(reinterpret_cast<const char*>(&nC), sizeof nC);
  Out.write(reinterpret_cast<const char*>(Buffer.data()),
            static_cast<std::streamsize>(Buffer.size() * sizeof(double)));
  Out.close();
  if (Out) return true;
  // A regular file left partly written would later read as a malformed grid: remove it. Other
  // kinds of file (devices, pipes) are never removed.
  std::error_code Ec;
  if (std::filesystem::is_regular_file(fname, Ec)) std::filesystem::remove(fname, Ec);
  return false;
}
