// The grid file reader's checks and the writer.
#include "GridFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

constexpr std::int64_t HeaderBytes = 8;
// Rows without columns cost memory but no file bytes: their number is bounded, far beyond the
// height of any picture, so that an 8-byte file cannot demand gigabytes of empty rows.
constexpr std::int32_t MaxRowsWithoutColumns = 1 << 20;

std::string SizeText(std::int32_t Rows, std::int32_t Cols) {
  return std::to_string(Rows) + " x " + std::to_string(Cols);
}

}  // namespace

GridFileState GridFileReader::Fail(GridFileState State, std::string Reason) {
  State_ = State;
  Reason_ = std::move(Reason);
  Rows_ = 0;
  Cols_ = 0;
  return State_;
}

GridFileState GridFileReader::Open(const std::string& Path, GridShapes Shapes) {
  if (In_.is_open()) In_.close();
  In_.clear();
  In_.open(Path, std::ios::in | std::ios::binary);
  if (!In_) return Fail(GridFileState::CannotOpen, std::strerror(errno));
  In_.seekg(0, std::ios::end);
  const std::streamoff FileBytes = In_.tellg();
  In_.seekg(0, std::ios::beg);
  if (FileBytes < 0 || !In_) return Fail(GridFileState::CannotOpen, "cannot be read");
  if (FileBytes == 0) return Fail(GridFileState::Empty, "empty file");
  if (FileBytes < HeaderBytes)
    return Fail(GridFileState::Malformed, "shorter than its 8-byte header");
  std::int32_t R = 0;
  std::int32_t C = 0;
  In_.read(reinterpret_cast<char*>(&R), sizeof R);
  In_.read(reinterpret_cast<char*>(&C), sizeof C);
  if (!In_) return Fail(GridFileState::CannotOpen, "cannot be read");
  // The element count is formed as a 32-bit signed product by every program that meets it.
  const std::int64_t Count = static_cast<std::int64_t>(R) * C;
  if (R < 0 || C < 0 || Count >= (std::int64_t(1) << 31))
    return Fail(GridFileState::Malformed, "invalid size " + SizeText(R, C));
  if (Shapes == GridShapes::WithValues && Count == 0)
    return Fail(GridFileState::Malformed, "no values");
  if (C == 0 && R > MaxRowsWithoutColumns)
    return Fail(GridFileState::Malformed, std::to_string(R) + " rows without columns");
  const std::int64_t Want = HeaderBytes + Count * static_cast<std::int64_t>(sizeof(double));
  if (FileBytes != Want)
    return Fail(GridFileState::Malformed, std::to_string(FileBytes) + " bytes where a " +
                                              SizeText(R, C) + " grid takes " +
                                              std::to_string(Want));
  State_ = GridFileState::Ready;
  Reason_.clear();
  Rows_ = R;
  Cols_ = C;
  return State_;
}

bool GridFileReader::ReadRows(double* Values, std::int64_t RowCount) {
  const std::streamsize Bytes =
      static_cast<std::streamsize>(RowCount * Cols_ * static_cast<std::int64_t>(sizeof(double)));
  if (Bytes == 0) return true;
  In_.read(reinterpret_cast<char*>(Values), Bytes);
  return In_.gcount() == Bytes;
}

bool WriteGridFile(const std::string& Path, std::int32_t Rows, std::int32_t Cols,
                   const double* Values) {
  std::ofstream Out(Path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!Out) return false;
  Out.write(reinterpret_cast<const char*>(&Rows), sizeof Rows);
  Out.write(reinterpret_cast<const char*>(&Cols), sizeof Cols);
  Out.write(reinterpret_cast<const char*>(Values),
            static_cast<std::streamsize>(static_cast<std::int64_t>(Rows) * Cols *
                                         static_cast<std::int64_t>(sizeof(double))));
  Out.close();
  if (Out) return true;
  std::error_code Ec;
  if (std::filesystem::is_regular_file(Path, Ec)) std::filesystem::remove(Path, Ec);
  return false;
}
