// The solve of a fit's two envelope systems. Each system is solved from its triplets by
// ILU(0)-preconditioned conjugate gradient with an iteration cap; the two systems are
// independent and are solved side by side when there are threads for both. Every solve gives
// the bits of a single-threaded one, on any thread count.
#ifndef SIFRA_ENVELOPE_SOLVE_H
#define SIFRA_ENVELOPE_SOLVE_H

#include <functional>
#include <vector>

#include "EnvelopeRows.h"
#include "FitReport.h"
#include "MV_Vector_double.h"
#include "ThreadCount.h"

// solveA(its threads) and solveB(its threads), on as many of `threads` as there are cores free of
// other work (ThreadsForFreeCores): with one thread both in turn on the calling thread;
// otherwise B on a thread of its own (under the caller's floating-point traps) beside A on the
// calling thread, A with (threads + 1) / 2 of the threads and B with the rest. Returns once both
// have; an exception of either is thrown again then, A's when both failed.
void SolveSideBySide(ThreadCount threads, const std::function<void(ThreadCount)>& solveA,
                     const std::function<void(ThreadCount)>& solveB);

// Solves both systems of `systems` (n unknowns, n = the length of its right-hand sides) from the
// starts in xA and xB with CGSolve1 through SolveSideBySide; the triplets are released on the
// way. `report`, when given, receives the figures of both solves. A solver of another kind takes
// the same arguments and sits beside this one. `poll`, when set, is called before every
// iteration of each solve (on the solve's own thread); what it throws ends both solves and is
// thrown again from here.
void SolveByCappedCG(EnvelopeSystems& systems, MV_Vector_double& xA, MV_Vector_double& xB,
                     ThreadCount threads, FitReport* report = nullptr,
                     const std::function<void()>& poll = {});

// Builds the n x n system from the triplets and solves it from the given x with CG (195
// iterations, tolerance 1e-6) on up to Threads threads (the process's default count without it).
// x holds the last iterate, converged or not. The triplet arrays are emptied and their memory
// released once the matrix holds its own copy of them.
void CGSolve1(int n, std::vector<int>& Rows, std::vector<int>& Cols, std::vector<double>& Vals,
              MV_Vector_double& x, MV_Vector_double& b, SolveReport* Report = nullptr);
void CGSolve1(int n, std::vector<int>& Rows, std::vector<int>& Cols, std::vector<double>& Vals,
              MV_Vector_double& x, MV_Vector_double& b, ThreadCount Threads, SolveReport* Report,
              const std::function<void()>& Poll = {});

// Solves system A and system B with CGSolve1 through SolveSideBySide on up to Threads threads
// (the process's default count without it); the same results on any count.
void CGSolve(int n, std::vector<int>& RowsA, std::vector<int>& ColsA, std::vector<int>& RowsB,
             std::vector<int>& ColsB, std::vector<double>& ValsA, std::vector<double>& ValsB,
             MV_Vector_double& xA, MV_Vector_double& bA, MV_Vector_double& xB, MV_Vector_double& bB,
             FitReport* Report = nullptr);
void CGSolve(int n, std::vector<int>& RowsA, std::vector<int>& ColsA, std::vector<int>& RowsB,
             std::vector<int>& ColsB, std::vector<double>& ValsA, std::vector<double>& ValsB,
             MV_Vector_double& xA, MV_Vector_double& bA, MV_Vector_double& xB, MV_Vector_double& bB,
             ThreadCount Threads, FitReport* Report, const std::function<void()>& Poll = {});

#endif  // SIFRA_ENVELOPE_SOLVE_H
