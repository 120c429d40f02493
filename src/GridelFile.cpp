// Grid file reading and writing through the decomposition library's reader and writer; the grid
// prints its own lines about them.
#include <cstdint>
#include <cstring>
#include <iostream>

#include "GridFile.h"
#include "Gridel.h"

void Gridel::Open(const std::string& Fname, OpenReport Report) {
  // Any failure below leaves the grid without rows; the grid is replaced only once the whole
  // file has been read and checked.
  _V.clear();
  const auto Complain = [&](const std::string& Message) {
    if (Report == OpenReport::ErrorStream) std::cerr << Message << std::endl;
  };
  GridFileReader Reader;
  switch (Reader.Open(Fname)) {
    case GridFileState::Ready:
      break;
    case GridFileState::Empty:  // an empty file is the empty grid
      return;
    case GridFileState::CannotOpen:
      Complain("Cannot open file " + Fname);
      return;
    case GridFileState::Malformed:
      Complain("Malformed grid file " + Fname + ": " + Reader.Reason());
      return;
  }
  const std::int32_t nR = Reader.Rows();
  const std::int32_t nC = Reader.Cols();
  std::vector<double> Buffer(static_cast<std::size_t>(Reader.Count()));
  if (!Reader.ReadRows(Buffer.data(), nR)) {
    Complain("Malformed grid file " + Fname + ": data ends early");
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

bool Gridel::BinaryWrite(const std::string& fname, const std::string& shownName) const {
  if (_V.empty()) return true;  // nothing to write: no line, no file
  const std::int32_t nR = NRows();
  const std::int32_t nC = NCols();
  std::cout << "Writing " << (shownName.empty() ? fname : shownName) << " of size " << nR << " x "
            << nC << std::endl;

  std::vector<double> Buffer(static_cast<std::size_t>(nR) * nC);
  for (std::int32_t i = 0; i < nR; ++i)
    if (nC > 0)
      std::memcpy(Buffer.data() + std::int64_t(i) * nC, _V[i].data(), nC * sizeof(double));
  return WriteGridFile(fname, nR, nC, Buffer.data());
}
