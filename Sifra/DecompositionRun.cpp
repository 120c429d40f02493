// The decomposition run. Until the sifting engine is in place the job ends after the ratio grids.
#include "DecompositionRun.h"

void RunDecompositionStage(const Gridel& Luminance, int NumModes, bool LogDomain) {
  (void)Luminance;
  (void)NumModes;
  (void)LogDomain;
}
