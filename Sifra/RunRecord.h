// The record of a completed run, decomposition.txt beside the grid files (DecompositionRecord.h
// of the decomposition library says what it holds), and the version it names.
#ifndef SIFRA_RUN_RECORD_H
#define SIFRA_RUN_RECORD_H

#include "DecompositionRecord.h"

using RunRecord = DecompositionRecord;

// The version of this program, as the build gives it.
const char* SifraVersion();

#endif  // SIFRA_RUN_RECORD_H
