// Gridel storage, shape changes, elementwise arithmetic, dynamic range and resampling.
#include <algorithm>
#include <cmath>

#include "Gridel.h"

Gridel::Gridel(int nRows, int nCols) : _V(nRows) {
  for (Row& R : _V) R.assign(nCols, 0.0);
}

Gridel::Gridel(const Gridel& DM) = default;

Gridel::Gridel(const Gridel& mat, int nRows, int nCols) : Gridel(nRows, nCols) {
  const double SrcRows = mat.NRows();
  const double SrcCols = mat.NCols();
  // A source without elements has nothing to sample: the grid stays all zeros.
  if (mat.NRows() == 0 || mat.NCols() == 0) return;
  for (int i = 0; i < nRows; ++i)
    for (int j = 0; j < nCols; ++j) {
      // Each quotient is formed in double before scaling, so the lattice is anchored at (0, 0)
      // and every position stays below the source size.
      const double r = (static_cast<double>(i) / nRows) * SrcRows;
      const double c = (static_cast<double>(j) / nCols) * SrcCols;
      _V[i][j] = mat.Interp(r, c);
    }
}

Gridel::Gridel(const std::string& Fname, OpenReport Report) { Open(Fname, Report); }

int Gridel::NRows() const { return static_cast<int>(_V.size()); }
int Gridel::NCols() const { return _V.empty() ? 0 : static_cast<int>(_V[0].size()); }
int Gridel::y_size() const { return NRows(); }
int Gridel::x_size() const { return NCols(); }

void Gridel::resize(int NR, int NC) {
  _V.resize(NR);
  for (Row& R : _V) R.resize(NC, 0.0);
}

void Gridel::resize(const Gridel& D) {
  _V.resize(D._V.size());
  for (std::size_t i = 0; i < _V.size(); ++i) _V[i].resize(D._V[i].size(), 0.0);
}

namespace {

// Applies Op(this element, D element) over the overlap of the two grids. Every row length is
// taken from row 0, as for every loop over a grid.
template <typename Op>
void ForOverlap(std::vector<Gridel::Row>& V, const Gridel& D, int NR, int NC, Op op) {
  const int Rows = std::min(NR, D.NRows());
  const int Cols = std::min(NC, D.NCols());
  for (int i = 0; i < Rows; ++i)
    for (int j = 0; j < Cols; ++j) op(V[i][j], D(i, j));
}

}  // namespace

const Gridel& Gridel::Assign(const Gridel& D, double d) {
  ForOverlap(_V, D, NRows(), NCols(), [d](double& t, double s) { t = s * d; });
  return *this;
}

const Gridel& Gridel::operator+=(const Gridel& D) {
  ForOverlap(_V, D, NRows(), NCols(), [](double& t, double s) { t = t + s; });
  return *this;
}

const Gridel& Gridel::operator-=(const Gridel& D) {
  ForOverlap(_V, D, NRows(), NCols(), [](double& t, double s) { t = t - s; });
  return *this;
}

const Gridel& Gridel::operator*=(const Gridel& D) {
  ForOverlap(_V, D, NRows(), NCols(), [](double& t, double s) { t = t * s; });
  return *this;
}

double Gridel::GetDR() const {
  const int NR = NRows();
  const int NC = NCols();
  if (NR == 0 || NC == 0) return 0.0;
  double Max = _V[0][0];
  double Min = _V[0][0];
  // Quiet comparisons: with the invalid-operation trap on, an ordinary < on a NaN would stop the
  // process. A NaN never replaces a number here; a NaN at (0, 0) is replaced by the first number.
  for (int i = 0; i < NR; ++i)
    for (int j = 0; j < NC; ++j) {
      const double v = _V[i][j];
      if (std::isgreater(v, Max) || std::isnan(Max)) Max = v;
      if (std::isless(v, Min) || std::isnan(Min)) Min = v;
    }
  // Equal extremes give 0.0 even for infinities, where the difference would be invalid.
  return Max == Min ? 0.0 : Max - Min;
}

double Gridel::Interp(double i, double j) const {
  const int NR = NRows();
  const int NC = NCols();
  const int I = static_cast<int>(std::floor(i));
  const int J = static_cast<int>(std::floor(j));
  const double di = i - I;
  const double dj = j - J;
  const int Ip1 = std::min(I + 1, NR - 1);
  const int Jp1 = std::min(J + 1, NC - 1);
  return (1 - di) * ((1 - dj) * _V[I][J] + dj * _V[I][Jp1]) +
         di * ((1 - dj) * _V[Ip1][J] + dj * _V[Ip1][Jp1]);
}
