// Gridel: the rectangular grid of doubles shared by the decomposer and the equalizer.
//
// A plain value type addressed by (row, column) and stored as one contiguous array per row.
// Element access is unchecked; elementwise operations act on the overlap of two grids.
//
// The class comes in two variants compiled from the same sources:
//   - the decomposer's (default): the grid has `Histogram`;
//   - the equalizer's (GRIDEL_EQUALIZER_VARIANT defined, carried by the GridelEq target): the
//     extremum detector also paints a diagnostic picture, and the grid has the detector variants,
//     the diagnostic views, `AddNoise` and `NormalizedGrad`.
// A program links exactly one variant. Reading and writing grid files is the same in both (the
// format is the decomposition library's, GridFile.h): whether `Open` reports a file it cannot
// take is the caller's choice.
#ifndef GRIDEL_H
#define GRIDEL_H

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ThreadCount.h"

// Extremum list: (row, column) pairs, appended in row-major order and never cleared by a detector.
using ExtremumList = std::vector<std::pair<int, int>>;

// Forward iterator over every element of a grid, rows in order and columns in order within a
// row. Rows without elements are skipped. `RowsIt` is an iterator over the row arrays.
template <typename RowsIt, typename Value>
class GridelElementIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = double;
  using difference_type = std::ptrdiff_t;
  using pointer = Value*;
  using reference = Value&;

  GridelElementIterator() = default;
  GridelElementIterator(RowsIt Row, RowsIt RowsEnd) : Row_(Row), RowsEnd_(RowsEnd) { SkipEmpty(); }

  reference operator*() const { return (*Row_)[Col_]; }
  pointer operator->() const { return &(*Row_)[Col_]; }
  GridelElementIterator& operator++() {
    if (++Col_ == Row_->size()) {
      ++Row_;
      Col_ = 0;
      SkipEmpty();
    }
    return *this;
  }
  GridelElementIterator operator++(int) {
    GridelElementIterator Old = *this;
    ++*this;
    return Old;
  }
  friend bool operator==(const GridelElementIterator& A, const GridelElementIterator& B) {
    return A.Row_ == B.Row_ && A.Col_ == B.Col_;
  }
  friend bool operator!=(const GridelElementIterator& A, const GridelElementIterator& B) {
    return !(A == B);
  }

 private:
  void SkipEmpty() {
    while (Row_ != RowsEnd_ && Row_->empty()) ++Row_;
  }
  RowsIt Row_{};
  RowsIt RowsEnd_{};
  std::size_t Col_ = 0;
};

class Gridel {
 public:
  using Row = std::vector<double>;
  using iterator = GridelElementIterator<std::vector<Row>::iterator, double>;
  using const_iterator = GridelElementIterator<std::vector<Row>::const_iterator, const double>;

  // nRows rows of nCols zeros. Gridel(0, 0) is the empty grid.
  Gridel(int nRows, int nCols);
  Gridel(const Gridel& DM);
  // nRows x nCols grid sampled bilinearly from mat, lattice anchored at mat(0, 0): output row i
  // samples source row position i * mat.NRows() / nRows (likewise for columns).
  Gridel(const Gridel& mat, int nRows, int nCols);
  // How Open reports a file it cannot take: on the error stream (the decomposer's habit), or not
  // at all (the equalizer probes for mode files until one is missing).
  enum class OpenReport { ErrorStream, Silent };

  // Starts with no rows, then reads the grid file Fname (see Open).
  explicit Gridel(const std::string& Fname, OpenReport Report = OpenReport::ErrorStream);
  Gridel& operator=(const Gridel&) = default;
  ~Gridel() = default;

  // Replaces shape and contents by those of the grid file Fname. A file that cannot be opened,
  // an empty file and a malformed file (negative sizes, 2^31 elements or more, more than 2^20
  // rows without columns, a length other than 8 + 8 * rows * columns bytes) all leave the grid
  // without rows. With OpenReport::ErrorStream a file that cannot be opened is reported as
  // "Cannot open file " + Fname, a malformed one as "Malformed grid file " + Fname + ": " and
  // the reason; an empty file is the empty grid and is not reported.
  void Open(const std::string& Fname, OpenReport Report = OpenReport::ErrorStream);

  int NCols() const;   // length of row 0; 0 without rows
  int y_size() const;  // == NRows()
  int x_size() const;  // == NCols()
  int NRows() const;

  // Keeps the values at (i, j) with i < NR and j < NC; new elements are 0.0.
  void resize(int NR, int NC);
  // Takes the row count and every row length of D (not its values); new elements are 0.0.
  void resize(const Gridel& D);

  // Elementwise on the overlap rows [0, min NRows) x columns [0, min NCols); elements outside it
  // keep their values and neither grid changes shape.
  const Gridel& Assign(const Gridel& D, double d);  // this = D * d
  const Gridel& operator+=(const Gridel& D);
  const Gridel& operator-=(const Gridel& D);
  const Gridel& operator*=(const Gridel& D);

  // Largest minus smallest element; 0.0 without elements. NaN elements are skipped.
  double GetDR() const;

#ifndef GRIDEL_EQUALIZER_VARIANT
  // Smoothed soft-binned histogram of the values over [0, 1) in nBins bins, accumulated into
  // Hist (zero it first), with its running sum in CumHist; with Normalize each bin is divided by
  // the element count (not for a grid without elements). Values outside [0, 1) go to the end
  // bins. nBins <= 0, or a vector with fewer than nBins elements, leaves both vectors untouched.
  void Histogram(std::vector<double>& Hist, std::vector<double>& CumHist, int nBins,
                 bool Normalize) const;
#endif

  // Unchecked: callers keep 0 <= i < NRows() and 0 <= j < NCols().
  double& operator()(int i, int j) { return _V[i][j]; }
  const double& operator()(int i, int j) const { return _V[i][j]; }
  // The pair is (row, column), as in the extremum lists.
  double& operator()(const std::pair<int, int>& P) { return _V[P.first][P.second]; }
  const double& operator()(const std::pair<int, int>& P) const { return _V[P.first][P.second]; }

#ifdef GRIDEL_EQUALIZER_VARIANT
  // Gradient norm sqrt(dx^2 + dy^2) of the central differences (not halved) at rows and columns
  // 2 ... size - 3, 1.0 where it is below 1e-10, written into GradNorm where GradNorm covers
  // that interior; every other element of GradNorm keeps its value.
  void NormalizedGrad(Gridel& GradNorm) const;

  // Detector variants. Each appends to its lists in row-major order (never clearing them) and
  // paints a picture, one pixel per element, row 0 at the top: red a minimum, green a maximum.
  // Grids too small for an operation's stencil examine no points but still get their picture.

  // The corners (0, 0), (0, NC-1), (NR-1, 0), (NR-1, NC-1) (none for a grid without elements),
  // then every point of rows and columns 1 ... size - 2 whose 8-neighbour Laplacian is below
  // Thresh in magnitude. Writes no picture. Returns p.size().
  int InflPoints(ExtremumList& p, double Thresh) const;
  // Flat points (five-tap derivative sum below Thresh) of rows and columns 2 ... size - 3, split
  // by the sign of a five-point Laplacian. Picture "./output/debug.exr". Returns the number of
  // flat points.
  int StationaryPoints(ExtremumList& min, ExtremumList& max, double Thresh) const;
  // 3 x 3 vote with at most two dissenting neighbours, differences strictly above Thresh, rows
  // and columns 2 ... size - 3. Picture "./output/debug<N>.exr", N counting this operation's
  // calls from 0. Returns mins.size() + maxs.size().
  int StationaryPointsHat(ExtremumList& mins, ExtremumList& maxs, double Thresh) const;
  // Ridge test in the frame of the Hessian's principal axes, tolerance 0.01 (Thresh unused),
  // rows and columns 1 ... size - 2. Picture "output/rvs.exr".
  int StationaryPointsRidge(ExtremumList& mins, ExtremumList& maxs, double Thresh) const;
  // Test on the Hessian's eigenvalues with tolerance Thresh, rows and columns 1 ... size - 2;
  // the lists are read back from the picture "output/rvs.exr".
  int StationaryPointsRidge2(ExtremumList& mins, ExtremumList& maxs, double Thresh) const;
  // Points whose gradient norm is below, within Thresh, its samples one unit step ahead and
  // behind along the gradient, rows and columns 2 ... size - 3. Picture "output/rvs.exr".
  int StationaryPointsGrad(ExtremumList& mins, ExtremumList& maxs, double Thresh) const;
#endif

  // Extremum detection for sifting: a point is a minimum when at most Leniency neighbours of its
  // KSize x KSize window lie at least Thresh below it and more lie that far above it than below
  // (the reverse for a maximum); border rows and columns are compared with their inward
  // neighbour. Appends to mins and maxs in row-major order and returns mins.size() + maxs.size().
  // A grid with fewer than two rows or columns appends nothing. The rows are voted on by up to
  // Threads threads (the process's default count without it); the lists are the same on any
  // number of threads.
  int StationaryPointsStatistical(ExtremumList& mins, ExtremumList& maxs, double Thresh, int KSize,
                                  int Leniency) const;
  int StationaryPointsStatistical(ExtremumList& mins, ExtremumList& maxs, double Thresh, int KSize,
                                  int Leniency, ThreadCount Threads) const;

#ifdef GRIDEL_EQUALIZER_VARIANT
  // Views that only paint, rows and columns 1 ... size - 2, into the file str, then suffix in
  // decimal when suffix >= 0, then ".exr". ViewStationaryPoints marks the points whose squared
  // Sobel gradient is below Thresh by the sign of the 8-neighbour Laplacian and returns their
  // number; ViewInflPoints marks red the points with 1e-5 < |Laplacian| < Thresh and returns
  // their number.
  int ViewStationaryPoints(const std::string& str, double Thresh, int suffix) const;
  int ViewInflPoints(const std::string& str, double Thresh, int suffix) const;

  // Adds a value drawn uniformly from [minVal, maxVal] to each element with probability Prob,
  // drawing from the C library's rand(): one draw per element, a second for each changed one.
  void AddNoise(double minVal, double maxVal, double Prob);
#endif

  // Writes the grid file fname (int32 rows, int32 columns, then the doubles row by row), after
  // printing the "Writing ..." line. A grid without rows writes and prints nothing and returns
  // true. Returns false, errno saying why, when the file could not be created or fully written.
  // The line names shownName instead when one is given: the name the file will have once the
  // caller moves it into place.
  bool BinaryWrite(const std::string& fname, const std::string& shownName = std::string()) const;

  // Every element, row-major.
  iterator begin() { return iterator(_V.begin(), _V.end()); }
  iterator end() { return iterator(_V.end(), _V.end()); }
  const_iterator begin() const { return const_iterator(_V.begin(), _V.end()); }
  const_iterator end() const { return const_iterator(_V.end(), _V.end()); }

 private:
  // Bilinear sample at fractional row i and column j; only the upper neighbours are clamped.
  double Interp(double i, double j) const;

  // Fills two grids of this grid's shape with 1.0 at the minima and maxima found by
  // StationaryPointsStatistical (0.0 elsewhere); a marker counts as set when above 0.5.
  void MarkStatisticalExtrema(Gridel& MinMarks, Gridel& MaxMarks, double Thresh, int KSize,
                              int Leniency, ThreadCount Threads) const;
#ifdef GRIDEL_EQUALIZER_VARIANT
  // Paints the marked points of StationaryPointsStatistical (red minima, green maxima) into a
  // picture of this grid's shape and writes it as "./output/debug<N>.exr", N counting the calls
  // from 0. Marker grids smaller than this grid (none for tiny grids) leave the rest black.
  void WriteStatisticalPicture(const Gridel& MinMarks, const Gridel& MaxMarks) const;
#endif

  std::vector<Row> _V;
};

#endif  // GRIDEL_H
