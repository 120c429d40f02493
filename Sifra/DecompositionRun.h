// The decomposition run: the second stage of ImageDecomp, after the ratio grids are written.
#ifndef SIFRA_DECOMPOSITION_RUN_H
#define SIFRA_DECOMPOSITION_RUN_H

#include "Gridel.h"

// Decomposes Luminance (its ln(0.1 + L) in the log domain) into NumModes modes and a residue and
// writes them as the mode files of the output layout. Luminance has at least one element.
void RunDecompositionStage(const Gridel& Luminance, int NumModes, bool LogDomain);

// Removes the mode files First, First + 1, ... of an earlier run, up to the first one missing, so
// that the unbroken run of mode files ends with this run's residue. Exits with status 1 when one
// of them cannot be removed.
void RemoveStaleModeFiles(int First);

#endif  // SIFRA_DECOMPOSITION_RUN_H
