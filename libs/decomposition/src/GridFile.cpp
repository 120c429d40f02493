// The grid file reader's checks and the writer.
#include "GridFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::string NotRegularFileReason(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (S_ISFIFO(info.st_mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(info.st_mode)) return "is a socket, not a regular file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device, not a regular file";
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  return std::string();
}

GridFileState GridFileReader::Open(const std::string& path, GridShapes shapes) {
  if (In_.is_open()) In_.close();
  In_.clear();
  // Opening a FIFO waits for a writer, and a folder or a device has no length to check the
  // header against: only a regular file is opened at all.
  const std::string notRegular = NotRegularFileReason(path);
  if (!notRegular.empty()) return Fail(GridFileState::CannotOpen, notRegular);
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
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // One buffer, header first, so that the payload goes out in as few writes as the system takes.
  const std::size_t payload =
      static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) * sizeof(double);
  std::string bytes(HeaderBytes + payload, '\0');
  std::memcpy(bytes.data(), &rows, sizeof rows);
  std::memcpy(bytes.data() + sizeof rows, &cols, sizeof cols);
  if (payload > 0) std::memcpy(bytes.data() + HeaderBytes, values, payload);
  int reason = 0;
  for (std::size_t done = 0; done < bytes.size() && reason == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      reason = n < 0 ? errno : ENOSPC;
    else
      done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && reason == 0) reason = errno;
  if (reason == 0) return true;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
  errno = reason;
  return false;
}
