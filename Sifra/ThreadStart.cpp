// The threads do nothing; a finished thread keeps its stack until it is joined, so all of them
// hold their stacks at once, as the runtime's team does.
#include "ThreadStart.h"

#include <pthread.h>

#include <cstring>
#include <vector>

namespace {

void* Nothing(void*) { return nullptr; }

}  // namespace

ThreadStart TryStartThreads(int Threads) {
  ThreadStart Start;
  std::vector<pthread_t> Team;
  Team.reserve(Threads > 1 ? static_cast<std::size_t>(Threads - 1) : 0);
  for (int i = 1; i < Threads; ++i) {
    pthread_t Thread;
    const int Error = pthread_create(&Thread, nullptr, Nothing, nullptr);
    if (Error != 0) {
      Start.Reason = std::strerror(Error);
      break;
    }
    Team.push_back(Thread);
  }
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
