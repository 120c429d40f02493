// Envelope fitting: the lower and upper envelopes of a grid as solutions of two sparse systems,
// built by EnvelopeRows.h and solved by EnvelopeSolve.h (ILU(0)-preconditioned conjugate
// gradient).
#ifndef NHLSOPT_H
#define NHLSOPT_H

#include "EnvelopeRows.h"
#include "EnvelopeSolve.h"
#include "FitReport.h"
#include "FitState.h"
#include "Gridel.h"

// Fits both envelopes of Signal: extrema detected on ExtremaSource at window KSize (threshold
// from Signal's dynamic range) join the caller's marks unless MarksOnly; random constraints are
// added when fewer than 0.04 % of the pixels are extrema. LowerEnv and UpperEnv take Signal's
// shape; LowerEnv <= Signal <= UpperEnv everywhere. Draws two numbers per pixel from State,
// takes the statistics window from its count of fits and counts this one, runs on State's
// threads, appends a report when State asks for reports and prints the progress line where
// State says. Throws UnconstrainedFit (FitErrors.h) when either system has no constrained row,
// before solving.
void NHLSMinMaxModifExtrema(FitState& State, const Gridel& Signal, Gridel& LowerEnv,
                            Gridel& UpperEnv, const Gridel& MinMarks, const Gridel& MaxMarks,
                            const Gridel& ExtremaSource, double Alpha, int KSize, int Leniency,
                            bool MarksOnly);

// The same on the process-wide fit state (draws from rand(), one call counter for the process,
// the process's default thread count), with the report, when given, filled for this call only.
// Calls must not overlap.
void NHLSMinMaxModifExtrema(const Gridel& Signal, Gridel& LowerEnv, Gridel& UpperEnv,
                            const Gridel& MinMarks, const Gridel& MaxMarks,
                            const Gridel& ExtremaSource, double Alpha, int KSize, int Leniency,
                            bool MarksOnly, FitReport* Report = nullptr);

#endif  // NHLSOPT_H
