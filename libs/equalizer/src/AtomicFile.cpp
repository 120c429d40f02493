// Whole-or-nothing file writes through a temporary file and rename().
#include "AtomicFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Bytes go to a temporary file beside the target, which rename() then puts in the target's place
// in one step. The constructor creates it, Write appends to it, and Commit closes and renames it,
// so no Write may follow Commit. Without a successful Commit the destructor removes it and the
// target keeps its old content.
std::runtime_error WriteError(const std::string& target, int err) {
  return std::runtime_error("cannot write " + target + ": " + std::strerror(err));
}

// mkstemp makes files readable by the owner only; a picture gets what any new file gets.
mode_t NewFileMode() {
  // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TempFileBeside::TempFileBeside(const std::string& target) : _target(target) {
  const std::size_t slash = target.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) throw std::runtime_error("cannot write " + target + ": not a file name");
  // Same folder, since rename() cannot cross file systems: "out/a.png" gives "out/.a.png.XXXXXX".
  std::string pattern = folder + "." + base + ".XXXXXX";
  _fd = ::mkstemp(pattern.data());
  if (_fd < 0) throw WriteError(target, errno);
  _temp = pattern;
}

TempFileBeside::~TempFileBeside() {
  Close();
  if (!_committed) std::remove(_temp.c_str());
}

bool TempFileBeside::Close() {
  if (_fd < 0) return true;
  const int fd = _fd;
  // Cleared first, so the destructor's Close after Commit does nothing.
  _fd = -1;
  return ::close(fd) == 0;
}

void TempFileBeside::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(_fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw WriteError(_target, errno);
    }
    // write() may take fewer bytes than asked; the loop continues with the rest.
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void TempFileBeside::Commit() {
  if (!Close()) throw WriteError(_target, errno);
  ::chmod(_temp.c_str(), NewFileMode());
  if (std::rename(_temp.c_str(), _target.c_str()) != 0) throw WriteError(_target, errno);
  _committed = true;
}

void WriteFileWhole(const std::string& target, const void* data, std::size_t size) {
  TempFileBeside temp(target);
  temp.Write(data, size);
  temp.Commit();
}
