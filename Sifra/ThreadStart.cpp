// The threads do nothing; a finished thread keeps its stack until it is joined, so all of them
// hold their stacks at once, as the runtime's team does.
#include "ThreadStart.h"

#include <pthread.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void* Nothing(void*) { return nullptr; }

// The stack size the OpenMP runtime gives its threads when OMP_STACKSIZE (or GOMP_STACKSIZE)
// sets one: a whole number with an optional unit B, K, M or G (K when none); 0 otherwise.
std::size_t RuntimeStackSize() {
  for (const char* Name : {"OMP_STACKSIZE", "GOMP_STACKSIZE"}) {
    const char* Text = std::getenv(Name);
    if (Text == nullptr) continue;
    char* End = nullptr;
    const unsigned long long Value = std::strtoull(Text, &End, 10);
    if (End == Text) return 0;
    while (std::isspace(static_cast<unsigned char>(*End))) ++End;
    std::size_t Unit = 1024;
    switch (std::tolower(static_cast<unsigned char>(*End))) {
      case 'b':
        Unit = 1;
        break;
      case 'k':
        Unit = 1024;
        break;
      case 'm':
        Unit = 1024 * 1024;
        break;
      case 'g':
        Unit = 1024 * 1024 * 1024;
        break;
      case '\0':
        break;
      default:
        return 0;
    }
    return static_cast<std::size_t>(Value) * Unit;
  }
  return 0;
}

}  // namespace

ThreadStart TryStartThreads(int Threads) {
  ThreadStart Start;
  std::vector<pthread_t> Team;
  Team.reserve(Threads > 1 ? static_cast<std::size_t>(Threads - 1) : 0);
  pthread_attr_t Attributes;
  pthread_attr_init(&Attributes);
  const std::size_t Stack = RuntimeStackSize();
  if (Stack > 0) pthread_attr_setstacksize(&Attributes, Stack);
  for (int i = 1; i < Threads; ++i) {
    pthread_t Thread;
    const int Error = pthread_create(&Thread, &Attributes, Nothing, nullptr);
    if (Error != 0) {
      Start.Reason = std::strerror(Error);
      break;
    }
    Team.push_back(Thread);
  }
  pthread_attr_destroy(&Attributes);
  for (const pthread_t& Thread : Team) pthread_join(Thread, nullptr);
  Start.Started = static_cast<int>(Team.size()) + 1;
  return Start;
}

std::string ThreadStartRefusal(int Threads, const ThreadStart& Start) {
  if (Start.Started >= Threads) return "";
  const std::string Fewer = std::to_string(Start.Started);
  return "cannot start " + std::to_string(Threads) + " threads: only " + Fewer +
         " could run at once (" + Start.Reason + "); use -j " + Fewer + " or fewer";
}
