// The record of a completed run, decomposition.txt beside the grid files: key = value lines that
// say what was decomposed and how. It is written last, so its presence means the run completed.
#ifndef SIFRA_RUN_RECORD_H
#define SIFRA_RUN_RECORD_H

#include <string>

struct RunRecord {
  std::string Picture;  // the picture's name as given on the command line
  int Width = 0;
  int Height = 0;
  int Modes = 0;  // modes extracted; the residue is mode file Modes
  bool LogDomain = true;
  int Threads = 1;
  double Seconds = 0;  // wall time of the whole job
  std::string Version;
  std::string Solver = "capped";  // how the envelope systems were solved: capped or converged
  int UnconvergedSystems = 0;     // envelope systems that ended above a relative residual of 1e-6
  double WorstResidual = 0;       // the largest final relative residual of an envelope system
};

// The version of this program, as the build gives it.
const char* SifraVersion();

// One line per key, in this order: picture, width, height, modes, domain (log or linear),
// threads, seconds (three decimals), version, solver, unconverged_systems, worst_residual (three
// significant digits); each "key = value" and a newline.
std::string RecordText(const RunRecord& Record);

#endif  // SIFRA_RUN_RECORD_H
