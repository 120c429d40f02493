// Both envelope systems of a fit solved to convergence by the multigrid engine.
#ifndef SIFRA_CONVERGED_ENVELOPES_H
#define SIFRA_CONVERGED_ENVELOPES_H

#include <vector>

#include "EnvelopeStencils.h"
#include "FitReport.h"
#include "Gridel.h"

// The relative residual every converged envelope reaches.
constexpr double ConvergedTolerance = 1e-9;

// xA and xB (resized to the pixel count) become the solutions of system A and system B of S,
// whose constrained rows hold Signal's values; each solve starts from those values, uses Threads
// threads and ends at a relative residual of at most ConvergedTolerance within Bound
// iterations. Report, when given, receives each solve's iterations, residual and times. Throws
// UnconvergedFit (FitErrors.h).
void SolveEnvelopeStencils(const EnvelopeStencils& S, const Gridel& Signal, std::vector<double>& xA,
                           std::vector<double>& xB, int Threads, int Bound, FitReport* Report);

#endif  // SIFRA_CONVERGED_ENVELOPES_H
