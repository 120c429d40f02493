// Sifra, the decomposer: Sifra [options] [--] <picture> [<number of modes>] [Linear|linear]
#include <Magick++.h>
#include <malloc.h>
#include <signal.h>

#include <iostream>

#include "FpTraps.h"
#include "SifraCommandLine.h"
#include "SifraJob.h"

namespace {

// Standard output carries only progress: when its reader has gone (Sifra ... | head -1) the
// run goes on, and the loss is said once at the end.
void ReportLostOutput() {
  std::cout.flush();
  if (std::cout.good()) return;
  std::cerr << "Sifra: warning: standard output could not be written (its reader may have "
               "closed it); the lines after that point are lost, the run went on"
            << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output gives failed writes instead of ending the process mid-run.
  signal(SIGPIPE, SIG_IGN);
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
  const JobResult Result = RunJob(Command.Settings);
  ReportLostOutput();
  if (Result == JobResult::Failed) return 1;
  // The exit status of a completed run is 255, unless the caller asked for 0.
  return Command.ExitZero ? 0 : -1;
}
