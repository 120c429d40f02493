// For death tests of messages: in the child, only one of the program's two streams is to reach
// what the death test captures (the child's standard error); the other one goes nowhere.
#ifndef TEST_SUPPORT_DEATH_TEST_STREAMS_H
#define TEST_SUPPORT_DEATH_TEST_STREAMS_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

enum class Stream { Out, Err };

// Call it first in the death test's statement.
inline void KeepOnly(Stream Keep) {
  // What was printed before belongs to the old streams.
  std::cout.flush();
  std::fflush(nullptr);
  const int DevNull = ::open("/dev/null", O_WRONLY);
  if (Keep == Stream::Out) {
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::dup2(DevNull, STDERR_FILENO);
  } else {
    ::dup2(DevNull, STDOUT_FILENO);
  }
}

#endif  // TEST_SUPPORT_DEATH_TEST_STREAMS_H
