// An envelope system of a fit solved to convergence by the multigrid engine.
#ifndef SIFRA_CONVERGED_ENVELOPES_H
#define SIFRA_CONVERGED_ENVELOPES_H

#include <functional>
#include <vector>

#include "EnvelopeStencils.h"
#include "FitReport.h"
#include "Gridel.h"

// The relative residual every converged envelope reaches.
constexpr double ConvergedTolerance = 1e-9;

// The right-hand side of a system of the fit: Signal's values on A's constrained rows, zero
// elsewhere. The converged solve also starts from it (from x = 0, BiCGSTAB breaks down on such
// systems at its first step).
std::vector<double> ConstrainedRightHandSide(const multigrid::GridStencil& A, const Gridel& Signal);

// x (resized to the pixel count) becomes the solution of system A (Lower) or system B of S,
// whose constrained rows hold Signal's values; the solve starts from those values, uses Threads
// threads and ends at a relative residual of at most ConvergedTolerance within Bound
// iterations. Report, when given, receives the solve's iterations, residual and times. Poll,
// when set, is called before every iteration; what it throws passes through. Throws
// UnconvergedFit (FitErrors.h).
void SolveEnvelopeStencil(const EnvelopeStencils& S, bool Lower, const Gridel& Signal,
                          std::vector<double>& x, int Threads, int Bound, SolveReport* Report,
                          const std::function<void()>& Poll = nullptr);

#endif  // SIFRA_CONVERGED_ENVELOPES_H
