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

std::string SizeText(std::int32_t rows, std::int32_t cols) {
  return std::to_string(rows) + " x " + std::to_string(cols);
}

}  // namespace

GridFileState GridFileReader::Fail(GridFileState state, std::string reason) {
  State_ = state;
  Reason_ = std::move(reason);
  Rows_ = 0;
  Cols_ = 0;
  return State_;
}

GridFileState GridFileReader::Open(const std::string& path, GridShapes shapes) {
  if (In_.is_open()) In_.close();
  In_.clear();
  In_.open(path, std::ios::in | std::ios::binary);
  if (!In_) return Fail(GridFileState::CannotOpen, std::strerror(errno));
  In_.seekg(0, std::ios::end);
  const std::streamoff fileBytes = In_.tellg();
  In_.seekg(0, std::ios::beg);
  if (fileBytes < 0 || !In_) return Fail(GridFileState::CannotOpen, "cannot be read");
  if (fileBytes == 0) return Fail(GridFileState::Empty, "empty file");
  if (fileBytes < HeaderBytes)
    return Fail(GridFileState::Malformed, "shorter than its 8-byte header");
  std::int32_t r = 0;
  std::int32_t c = 0;
  In_.read(reinterpret_cast<char*>(&r), sizeof r);
  In_.read(reinterpret_cast<char*>(&c), sizeof c);
  if (!In_) return Fail(GridFileState::CannotOpen, "cannot be read");
  // The element count is formed as a 32-bit signed product by every program that meets it.
  const std::int64_t count = static_cast<std::int64_t>(r) * c;
  if (r < 0 || c < 0 || count >= (std::int64_t(1) << 31))
    return Fail(GridFileState::Malformed, "invalid size " + SizeText(r, c));
  if (shapes == GridShapes::WithValues && count == 0)
    return Fail(GridFileState::Malformed, "no values");
  if (c == 0 && r > MaxRowsWithoutColumns)
    return Fail(GridFileState::Malformed, std::to_string(r) + " rows without columns");
  const std::int64_t want = HeaderBytes + count * static_cast<std::int64_t>(sizeof(double));
  if (fileBytes != want)
    return Fail(GridFileState::Malformed, std::to_string(fileBytes) + " bytes where a " +
                                              SizeText(r, c) + " grid takes " +
                                              std::to_string(want));
  State_ = GridFileState::Ready;
  Reason_.clear();
  Rows_ = r;
  Cols_ = c;
  return State_;
}

bool GridFileReader::ReadRows(double* values, std::int64_t rowCount) {
  const std::streamsize bytes =
      static_cast<std::streamsize>(rowCount * Cols_ * static_cast<std::int64_t>(sizeof(double)));
  if (bytes == 0) return true;
  In_.read(reinterpret_cast<char*>(values), bytes);
  return In_.gcount() == bytes;
}

bool WriteGridFile(const std::string& path, std::int32_t rows, std::int32_t cols,
                   const double* values) {
  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(&rows), sizeof rows);
  out.write(reinterpret_cast<const char*>(&cols), sizeof cols);
  out.write(reinterpret_cast<const char*>(values),
            static_cast<std::streamsize>(static_cast<std::int64_t>(rows) * cols *
                                         static_cast<std::int64_t>(sizeof(double))));
  out.close();
  if (out) return true;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
  return false;
}
