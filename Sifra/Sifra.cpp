// Sifra, the decomposer: Sifra [options] [--] <picture> [<number of modes>] [Linear|linear]
#include <Magick++.h>
#include <malloc.h>

#include <iostream>

#include "FpTraps.h"
#include "SifraCommandLine.h"
#include "SifraJob.h"

int main(int argc, char** argv) {
  // A division by zero or an invalid operation anywhere in the run ends the process.
  EnableFpTraps();
  // Blocks above the allocator's initial threshold (128 KiB) keep coming straight from the
  // system and going back to it when freed. By default the threshold rises after the first large
  // free, and the arrays that the envelope solvers' threads free then stay in those threads'
  // heaps: a higher peak for the same arrays.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  {
    // The image library computes with NaN and infinities on purpose.
    const ScopedFpTraps LibraryTraps(0);
    Magick::InitializeMagick(argv[0]);
  }

  const SifraCommand Command = ReadSifraCommandLine(argc, argv);
  switch (Command.What) {
    case SifraCommand::Kind::Help:
      std::cout << SifraUsage;
      return 0;
    case SifraCommand::Kind::Refused:
      // Nothing has been read or written yet.
      std::cerr << "Sifra: " << Command.Refusal << "\n" << SifraUsage;
      return 1;
    case SifraCommand::Kind::Run:
      break;
  }
  if (!Command.Warning.empty()) std::cerr << "Sifra: warning: " << Command.Warning << std::endl;
  for (const std::string& W : Command.WordWarnings) std::cerr << "Sifra: warning: " << W << "\n";
  std::cerr.flush();
  if (RunJob(Command.Settings) == JobResult::Failed) return 1;
  // The exit status of a completed run is 255, unless the caller asked for 0.
  return Command.ExitZero ? 0 : -1;
}
