// One handler registered with std::atexit for the whole process; the run it cleans up is the
// one whose guard is alive. The exit may come from a worker thread of a parallel region while
// the job's thread waits in it, so the run is handed over atomically and cleaned up once.
#include "ExitCleanup.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<OutputFiles*> Running{nullptr};

void RemoveWhatTheRunWrote() {
  if (OutputFiles* Output = Running.exchange(nullptr)) Output->RemoveWritten();
}

}  // namespace

CleanupOnExit::CleanupOnExit(OutputFiles& Output) {
  static const bool Registered = std::atexit(RemoveWhatTheRunWrote) == 0;
  (void)Registered;
  Running.store(&Output);
}

CleanupOnExit::~CleanupOnExit() { Running.store(nullptr); }
