// EMDecomposer2D: the sifting engine that splits a grid into modes and a residue.
#ifndef EMDECOMPOSER2D_H
#define EMDECOMPOSER2D_H

#include <vector>

#include "Gridel.h"

struct FitReport;

class EMDecomposer2D {
 public:
  EMDecomposer2D() = default;

  // Appends NumModes modes (in extraction order) and then the residue to Modes; with NumModes
  // <= 0 only the residue, a copy of Input. Each mode takes two sifts, each sift replacing the
  // signal by the mean of its two envelopes; the window size is 3, 5, 9, 17, ... (2^k + 1 for
  // mode k). Every entry has Input's shape and all appended entries add up to Input (up to
  // rounding). Reports, when given, receives one entry per envelope fit, in order.
  void RunDecomposition(const Gridel& Input, int NumModes,
                        std::vector<FitReport>* Reports = nullptr);

  // MeanEnv(i, k) = (LowerEnv(i, k) + UpperEnv(i, k)) * 0.5 over Signal's shape; the other grids
  // must have at least that shape.
  void ComputeMeanEnvelope(const Gridel& Signal, const Gridel& LowerEnv, const Gridel& UpperEnv,
                           Gridel& MeanEnv);

  std::vector<Gridel> Modes;

 private:
  // Declared beside Modes and never filled or read.
  std::vector<Gridel> _Unused1;
  std::vector<Gridel> _Unused2;
  std::vector<Gridel> _Unused3;
};

#endif  // EMDECOMPOSER2D_H
