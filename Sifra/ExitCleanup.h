// The run's clean-up on an exit that does not come back to the job: the sparse library ends
// the process itself (a message, then status 1) on a zero pivot or a mismatch of sizes, from
// whichever thread meets it. Its messages and status stay; only the files stay no longer.
#ifndef SIFRA_EXIT_CLEANUP_H
#define SIFRA_EXIT_CLEANUP_H

#include "OutputLayout.h"

// While it lives, a process exit (std::exit, a return from main) removes what Output wrote and
// the folders it made, as a failed run does. One at a time; not copyable.
class CleanupOnExit {
 public:
  explicit CleanupOnExit(OutputFiles& Output);
  ~CleanupOnExit();
  CleanupOnExit(const CleanupOnExit&) = delete;
  CleanupOnExit& operator=(const CleanupOnExit&) = delete;
};

#endif  // SIFRA_EXIT_CLEANUP_H
