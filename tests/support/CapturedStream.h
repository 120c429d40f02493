// What a program part writes to a standard stream (std::cout, std::cerr) while the object
// lives, collected instead of printed.
#ifndef TEST_SUPPORT_CAPTURED_STREAM_H
#define TEST_SUPPORT_CAPTURED_STREAM_H

#include <ostream>
#include <sstream>
#include <string>

class CapturedStream {
 public:
  explicit CapturedStream(std::ostream& Stream)
      : Stream_(Stream), Old_(Stream.rdbuf(Buf_.rdbuf())) {}
  ~CapturedStream() { Stream_.rdbuf(Old_); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  std::string Text() const { return Buf_.str(); }

 private:
  std::ostream& Stream_;
  std::ostringstream Buf_;
  std::streambuf* Old_;
};

#endif  // TEST_SUPPORT_CAPTURED_STREAM_H
