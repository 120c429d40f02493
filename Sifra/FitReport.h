// What one envelope fit reports when its caller asks: the timings of its steps and how the two
// solves ended. Filled only on request; the fit's results never depend on it.
#ifndef SIFRA_FIT_REPORT_H
#define SIFRA_FIT_REPORT_H

// Timings and solver outcome of one system.
struct SolveReport {
  int Entries = 0;               // stored entries of the system
  double CoordSeconds = 0;       // building the compressed-row matrix from the triplets
  double ConvertIluSeconds = 0;  // ILU(0) factorisation
  double CgSeconds = 0;
  int CgResult = 0;     // 0 converged, 1 iteration limit reached
  int Iterations = 0;   // iterations run (the limit when not converged)
  double Residual = 0;  // final relative residual
};

// Timings of one call of NHLSMinMaxModifExtrema.
struct FitReport {
  int KSize = 0;
  bool WideWindow = false;     // 5 x 5 statistics window (odd call counter)
  int Minima = 0, Maxima = 0;  // extrema detected on the source grid
  double DetectSeconds = 0;    // detection, probabilities and mark copies
  double BuildSeconds = 0;     // the rows of both systems (draws and progress line included)
  double ClipSeconds = 0;
  double TotalSeconds = 0;
  SolveReport Solves[2];  // system A, then system B
};

#endif  // SIFRA_FIT_REPORT_H
