// How much memory a decomposition needs, and how much the machine has: a picture whose
// decomposition cannot fit is refused before any work, and a run that still runs out of memory
// says how much it needed.
#ifndef SIFRA_MEMORY_NEEDS_H
#define SIFRA_MEMORY_NEEDS_H

#include <string>

// Bytes the decomposition of a Width x Height picture into NumModes modes holds at its peak,
// roughly: the envelope fit of the last mode, while its first system is factored, with the image
// grids, the modes so far and the engine's working grids beside it. Each system counts its bound
// of nine entries per pixel, so for most pictures this is a little more than a run takes.
double DecompositionBytes(long long Width, long long Height, int NumModes);

// The machine's physical memory in bytes; 0 when the system does not say.
double PhysicalMemoryBytes();

// Bytes as people read them: "512 bytes", "3.4 MiB", "71.5 GiB".
std::string ByteText(double Bytes);

#endif  // SIFRA_MEMORY_NEEDS_H
