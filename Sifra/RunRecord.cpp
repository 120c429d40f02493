// The version the record of a run names.
#include "RunRecord.h"

#ifndef SIFRA_VERSION
#error "the build defines SIFRA_VERSION"
#endif

const char* SifraVersion() { return SIFRA_VERSION; }
