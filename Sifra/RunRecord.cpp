// The text of the run's record.
#include "RunRecord.h"

#include <cstdio>
#include <sstream>

#ifndef SIFRA_VERSION
#error "the build defines SIFRA_VERSION"
#endif

const char* SifraVersion() { return SIFRA_VERSION; }

std::string RecordText(const RunRecord& Record) {
  char Seconds[32];
  std::snprintf(Seconds, sizeof Seconds, "%.3f", Record.Seconds);
  char Residual[32];
  std::snprintf(Residual, sizeof Residual, "%.3g", Record.WorstResidual);
  std::ostringstream Text;
  Text << "picture = " << Record.Picture << '\n'
       << "width = " << Record.Width << '\n'
       << "height = " << Record.Height << '\n'
       << "modes = " << Record.Modes << '\n'
       << "domain = " << (Record.LogDomain ? "log" : "linear") << '\n'
       << "threads = " << Record.Threads << '\n'
       << "seconds = " << Seconds << '\n'
       << "version = " << Record.Version << '\n'
       << "solver = " << Record.Solver << '\n'
       << "unconverged_systems = " << Record.UnconvergedSystems << '\n'
       << "worst_residual = " << Residual << '\n';
  return Text.str();
}
