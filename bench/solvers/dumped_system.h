// An envelope system as a decomposition built it, kept in a file so that every solver of the
// solver benchmark meets the same rows: the picture grid, the matrix in compressed rows (each
// row's entries in the order the row builder appended them: neighbours, then the diagonal), the
// right-hand side, which rows are constraints, and the start the decomposer's CG takes.
#ifndef BENCH_SOLVERS_DUMPED_SYSTEM_H
#define BENCH_SOLVERS_DUMPED_SYSTEM_H

#include <map>
#include <string>
#include <vector>

struct DumpedSystem {
  int width = 0, height = 0;  // unknown r * width + c is pixel (row r, column c)
  std::vector<int> rowStart;  // width * height + 1 offsets into cols and vals
  std::vector<int> cols;
  std::vector<double> vals;
  std::vector<double> b;                   // the constraint value on a constrained row, else 0
  std::vector<unsigned char> constrained;  // 1 on an identity row that holds a signal value
  std::vector<double> cappedStart;         // the iterate CG starts from in the decomposer
  // Where the system comes from: picture, size, mode, sift, window, extrema, and how the
  // decomposer's own solve of it ended ("capped_iterations", "capped_residual").
  std::map<std::string, std::string> about;

  int Unknowns() const { return width * height; }
  // x0 = the constraint values on constrained rows, 0 elsewhere: the start from which the
  // Krylov methods for non-symmetric systems do not break down.
  std::vector<double> ConstraintStart() const;
  // ||b - A x|| / ||b|| in double, rows summed in stored order.
  double RelativeResidual(const std::vector<double>& x) const;
  // The range [lo, hi] of the constraint values.
  void ConstraintRange(double& lo, double& hi) const;
};

// Writes `path` (binary) and `path`.txt (the `about` keys, one key=value a line) through
// temporary files renamed at the end, so that an interrupted write leaves no file behind.
// Throws std::runtime_error naming the file.
void WriteDumpedSystem(const DumpedSystem& s, const std::string& path);

// Reads what WriteDumpedSystem wrote; throws std::runtime_error naming the file and the reason.
DumpedSystem ReadDumpedSystem(const std::string& path);

#endif
