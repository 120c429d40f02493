// The rows of the two envelope systems of a fit.
//
// Each system has one unknown per pixel (index r * cols + c). A constrained pixel keeps its
// signal value; every other pixel equals the normalised, edge-aware weighted mean of its in-grid
// 8-neighbours. System A (minimum constraints) gives the lower envelope, system B (maximum
// constraints) the upper one.
#ifndef SIFRA_ENVELOPE_ROWS_H
#define SIFRA_ENVELOPE_ROWS_H

#include <iosfwd>
#include <vector>

#include "FitState.h"
#include "Gridel.h"
#include "MV_Vector_double.h"
#include "ParallelRegion.h"
#include "ThreadCount.h"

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

// The random constraints of a fit of n pixels: for each pixel in order, Draw() twice, u1 then
// u2, whatever the probabilities; bit RandomLower set where pMin > u1, bit RandomUpper where
// pMax > u2. Every builder of a fit's systems takes its draws here, so that a pixel sees the
// same draws in every run and with either solver. Progress, when given, receives the
// self-overwriting "Computing Weight Matrix" line (its fractions count pixels drawn).
const unsigned char RandomLower = 1;
const unsigned char RandomUpper = 2;
std::vector<unsigned char> DrawRandomConstraints(int n, double pMin, double pMax,
                                                 const FitState::DrawSource& Draw,
                                                 std::ostream* Progress);

// Builds the rows of both systems for Signal (at least one pixel).
// MinMarks < 0 and MaxMarks > 0 mark constraints (marks and detected extrema already merged);
// pMin and pMax are the random-constraint probabilities; WideWindow selects the 5 x 5 statistics
// window instead of the 3 x 3 one. Draw is called twice for every pixel, u1 first, in pixel
// order, also for pixels that end up constrained in both systems, all on the calling thread
// before any row is built. The rows are then built by a team of up to Threads threads, the same
// bits on any number of threads. Progress, when given, receives the self-overwriting
// "Computing Weight Matrix" line (without its final newline).
EnvelopeSystems BuildEnvelopeSystems(const Gridel& Signal, const Gridel& MinMarks,
                                     const Gridel& MaxMarks, double pMin, double pMax, double Alpha,
                                     bool WideWindow, const FitState::DrawSource& Draw,
                                     std::ostream* Progress,
                                     ThreadCount Threads = ProcessThreads());

// The same with the draws as a list: Draws, when given, holds 2 * n numbers in [0, 1], u1 and u2
// of pixel i at 2i and 2i + 1; without it they come from the process-wide fit state's source.
EnvelopeSystems BuildEnvelopeSystems(const Gridel& Signal, const Gridel& MinMarks,
                                     const Gridel& MaxMarks, double pMin, double pMax, double Alpha,
                                     bool WideWindow, const std::vector<double>* Draws,
                                     std::ostream* Progress,
                                     ThreadCount Threads = ProcessThreads());

#endif  // SIFRA_ENVELOPE_ROWS_H
