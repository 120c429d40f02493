// Envelope fitting: the lower and upper envelopes of a grid as solutions of two sparse systems.
//
// Each system has one unknown per pixel (index r * cols + c). A constrained pixel keeps its
// signal value; every other pixel equals the normalised, edge-aware weighted mean of its in-grid
// 8-neighbours. System A (minimum constraints) gives the lower envelope, system B (maximum
// constraints) the upper one. Both are solved by ILU(0)-preconditioned conjugate gradient.
#ifndef NHLSOPT_H
#define NHLSOPT_H

#include <iosfwd>
#include <vector>

#include "FitReport.h"
#include "FitState.h"
#include "Gridel.h"
#include "MV_Vector_double.h"

// exp(-(a - b)^2 / s): the weight of a neighbour of value b seen from a pixel of value a.
double WFunc(double a, double b, double s);

// The weight scale sigma of pixel (r, c) of Signal (Rows x Cols) from its (2h + 1)^2 statistics
// window, clipped to the grid and to [MinSig, MaxSig].
double LocalSigma(const Gridel& Signal, int Rows, int Cols, int r, int c, int h);

// One system held as parallel triplet arrays, entries in the order they were appended.
struct EnvelopeTriplets {
  std::vector<int> Rows;
  std::vector<int> Cols;
  std::vector<double> Vals;
};

// Both systems of one fit with their right-hand sides (length n, zero where unconstrained).
struct EnvelopeSystems {
  EnvelopeTriplets A;  // minimum constraints -> lower envelope
  EnvelopeTriplets B;  // maximum constraints -> upper envelope
  MV_Vector_double bA;
  MV_Vector_double bB;
  int ConstrainedA = 0;  // rows of A that keep their signal value
  int ConstrainedB = 0;
};

// Builds the rows of both systems for Signal (at least one pixel).
// MinMarks < 0 and MaxMarks > 0 mark constraints (marks and detected extrema already merged);
// pMin and pMax are the random-constraint probabilities; WideWindow selects the 5 x 5 statistics
// window instead of the 3 x 3 one. Draw is called twice for every pixel, u1 first, in pixel
// order, also for pixels that end up constrained in both systems, all on the calling thread
// before any row is built. The rows are then built by the OpenMP team (omp_get_max_threads()),
// the same bits on any number of threads. Progress, when given, receives the self-overwriting
// "Computing Weight Matrix" line (without its final newline).
EnvelopeSystems BuildEnvelopeSystems(const Gridel& Signal, const Gridel& MinMarks,
                                     const Gridel& MaxMarks, double pMin, double pMax, double Alpha,
                                     bool WideWindow, const FitState::DrawSource& Draw,
                                     std::ostream* Progress);

// The same with the draws as a list: Draws, when given, holds 2 * n numbers in [0, 1], u1 and u2
// of pixel i at 2i and 2i + 1; without it they come from the process-wide fit state's source.
EnvelopeSystems BuildEnvelopeSystems(const Gridel& Signal, const Gridel& MinMarks,
                                     const Gridel& MaxMarks, double pMin, double pMax, double Alpha,
                                     bool WideWindow, const std::vector<double>* Draws,
                                     std::ostream* Progress);

// Builds the n x n system from the triplets and solves it from the given x with CG (195
// iterations, tolerance 1e-6). x holds the last iterate, converged or not. The triplet arrays are
// emptied and their memory released once the matrix holds its own copy of them.
void CGSolve1(int n, std::vector<int>& Rows, std::vector<int>& Cols, std::vector<double>& Vals,
              MV_Vector_double& x, MV_Vector_double& b, SolveReport* Report = nullptr);

// Solves system A and system B with CGSolve1: one after the other on one thread, side by side
// with half the threads each otherwise (the same results).
void CGSolve(int n, std::vector<int>& RowsA, std::vector<int>& ColsA, std::vector<int>& RowsB,
             std::vector<int>& ColsB, std::vector<double>& ValsA, std::vector<double>& ValsB,
             MV_Vector_double& xA, MV_Vector_double& bA, MV_Vector_double& xB, MV_Vector_double& bB,
             FitReport* Report = nullptr);

// Fits both envelopes of Signal: extrema detected on ExtremaSource at window KSize (threshold
// from Signal's dynamic range) join the caller's marks unless MarksOnly; random constraints are
// added when fewer than 0.04 % of the pixels are extrema. LowerEnv and UpperEnv take Signal's
// shape; LowerEnv <= Signal <= UpperEnv everywhere. Draws two numbers per pixel from State,
// takes the statistics window from its count of fits and counts this one, appends a report
// when State asks for reports and prints the progress line where State says. Throws
// UnconstrainedFit (FitErrors.h) when either system has no constrained row, before solving.
void NHLSMinMaxModifExtrema(FitState& State, const Gridel& Signal, Gridel& LowerEnv,
                            Gridel& UpperEnv, const Gridel& MinMarks, const Gridel& MaxMarks,
                            const Gridel& ExtremaSource, double Alpha, int KSize, int Leniency,
                            bool MarksOnly);

// The same on the process-wide fit state (draws from rand(), one call counter for the process),
// with the report, when given, filled for this call only. Calls must not overlap.
void NHLSMinMaxModifExtrema(const Gridel& Signal, Gridel& LowerEnv, Gridel& UpperEnv,
                            const Gridel& MinMarks, const Gridel& MaxMarks,
                            const Gridel& ExtremaSource, double Alpha, int KSize, int Leniency,
                            bool MarksOnly, FitReport* Report = nullptr);

#endif  // NHLSOPT_H
