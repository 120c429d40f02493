// Sifra, the decomposer: Sifra [options] [--] <picture> [<number of modes>] [Linear|linear]
#include <Magick++.h>

#include <iostream>

#include "FpTraps.h"
#include "SifraCommandLine.h"
#include "SifraJob.h"

int main(int argc, char** argv) {
  // A division by zero or an invalid operation anywhere in the run ends the process.
  EnableFpTraps();
  Magick::InitializeMagick(argv[0]);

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
  if (RunJob(Command.Settings) == JobResult::Failed) return 1;
  // The exit status of a completed run is 255, unless the caller asked for 0.
  return Command.ExitZero ? 0 : -1;
}
