// Sifra, the decomposer: Sifra <picture> [<number of modes>] [Linear|linear]
#include <Magick++.h>

#include "FpTraps.h"
#include "SifraJob.h"

int main(int argc, char** argv) {
  // A division by zero or an invalid operation anywhere in the run ends the process.
  EnableFpTraps();
  Magick::InitializeMagick(argv[0]);

  const SifraWords Words = ReadSifraWords(argc, argv);
  ImageDecomp(Words.FileName, Words.NumModes, IsLogDomain(Words.DomainWord));
  // The exit status of a completed run is 255.
  return -1;
}
