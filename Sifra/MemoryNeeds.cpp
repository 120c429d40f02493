// The decomposition's memory estimate and the machine's physical memory.
#include "MemoryNeeds.h"

#include <unistd.h>

#include <cstdio>

double DecompositionBytes(long long Width, long long Height, int NumModes) {
  const double n = static_cast<double>(Width) * static_cast<double>(Height);
  const double Modes = NumModes > 0 ? NumModes : 0;
  const double Grid = 8.0 * n;
  const double Entries = 9.0 * n;  // per system, at most
  // Grids: the three ratio grids and the luminance, the decomposition input, the modes kept so
  // far, the engine's signal, residue, marks, envelopes and mean, and the fit's two mark copies.
  const double Grids = (4 + 1 + Modes + 7 + 2) * Grid;
  // The fit: the other system's triplets (16 bytes an entry), solution and right-hand side of
  // both systems, and the factored system's coordinate matrix (16 bytes an entry), its
  // compressed-row copy and its ILU factors (12 bytes an entry and an index per row each).
  const double Fit = 16.0 * Entries + 4 * Grid + 16.0 * Entries + (12.0 * Entries + 4.0 * n) +
                     (12.0 * Entries + 8.0 * n);
  return Grids + Fit;
}

double PhysicalMemoryBytes() {
  const long Pages = sysconf(_SC_PHYS_PAGES);
  const long PageSize = sysconf(_SC_PAGE_SIZE);
  if (Pages <= 0 || PageSize <= 0) return 0;
  return static_cast<double>(Pages) * static_cast<double>(PageSize);
}

std::string ByteText(double Bytes) {
  static const char* const Units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
  if (Bytes < 1024) return std::to_string(static_cast<long long>(Bytes)) + " bytes";
  int Unit = 0;
  double Value = Bytes / 1024;
  while (Value >= 1024 && Unit < 4) {
    Value /= 1024;
    ++Unit;
  }
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f %s", Value, Units[Unit]);
  return Text;
}
