// The rows of the two envelope systems: edge-aware weights of each pixel's neighbours, built
// in fixed shares of pixels by a team of the caller's threads.
#include "EnvelopeRows.h"

#include <cmath>
#include <cstddef>
#include <iostream>
#include <type_traits>

#include "ParallelRegion.h"
#include "RowShares.h"

namespace {

// Bounds of the local weight scale sigma.
const double MinSig = 0.0001;
const double MaxSig = 10.0;

}  // namespace

// sigma of the pixel (r, c) from its (2h + 1)^2 statistics window, clipped to the grid. The
// window is always averaged over its full area, also where the border clips it. Sums run row by
// row, columns in order within a row: the order fixes the rounding and must not change.
double LocalSigma(const Gridel& Signal, int Rows, int Cols, int r, int c, int h) {
  const int w = 2 * h + 1;
  const double Area = static_cast<double>(w * w);
  const int r0 = r - h < 0 ? 0 : r - h;
  const int r1 = r + h > Rows - 1 ? Rows - 1 : r + h;
  const int c0 = c - h < 0 ? 0 : c - h;
  const int c1 = c + h > Cols - 1 ? Cols - 1 : c + h;

  double Sum = 0.0;
  for (int l = r0; l <= r1; ++l)
    for (int m = c0; m <= c1; ++m) Sum += Signal(l, m);
  const double Mean = Sum / Area;

  const double Centre = Signal(r, c);
  double V = 0.0;
  double D = 0.0;
  for (int l = r0; l <= r1; ++l)
    for (int m = c0; m <= c1; ++m) {
      const double v = Signal(l, m);
      V += (v - Mean) * (v - Mean);
      const double d = (v - Centre) * (v - Centre);
      if (d > D) D = d;
    }

  // With this lower bound every neighbour weight is at least exp(ln 0.01) = 0.01 (Alpha = 1).
  const double ByRange = -D / std::log(0.01);
  const double ByVariance = 0.6 * V / Area;
  double Sigma = ByRange > ByVariance ? ByRange : ByVariance;
  if (!(Sigma > MinSig)) Sigma = MinSig;
  if (MaxSig < Sigma) Sigma = MaxSig;
  return Sigma;
}

double WFunc(double a, double b, double s) { return std::exp(-((a - b) * (a - b)) / s); }

std::vector<unsigned char> DrawRandomConstraints(int n, double pMin, double pMax,
                                                 const FitState::DrawSource& Draw,
                                                 std::ostream* Progress) {
  std::vector<unsigned char> Flags(static_cast<std::size_t>(n));
  const int ProgressStep = n / 1000 + 2;
  for (int i = 0; i < n; ++i) {
    if (Progress && i % ProgressStep == 0)
      *Progress << "\t\t\t Computing Weight Matrix \t\t " << static_cast<double>(i) / n << "\t\t\r"
                << std::flush;
    const double u1 = Draw();
    const double u2 = Draw();
    Flags[i] =
        static_cast<unsigned char>((pMin > u1 ? RandomLower : 0) | (pMax > u2 ? RandomUpper : 0));
  }
  return Flags;
}

namespace {

// Constraint flags of one pixel, a byte a pixel while the rows are built: the random ones as
// drawn, then with the marks merged.
const unsigned char MinFlag = RandomLower;
const unsigned char MaxFlag = RandomUpper;

// Writes a zero byte into every page that elements [Begin, End) of Storage reach into, before
// the elements are made: Storage is room that a vector has reserved, its elements made later.
template <typename T>
void TouchPages(T* Storage, std::size_t Begin, std::size_t End) {
  static_assert(std::is_trivial<T>::value, "the room is written as bytes before use");
  const std::size_t PageBytes = 4096;  // the smallest page the system maps
  unsigned char* const Bytes = reinterpret_cast<unsigned char*>(Storage);
  for (std::size_t b = Begin * sizeof(T); b < End * sizeof(T); b = (b / PageBytes + 1) * PageBytes)
    Bytes[b] = 0;
}

// In-grid 8-neighbours of (r, c).
int NeighbourCount(int Rows, int Cols, int r, int c) {
  const int Across = 1 + (r > 0) + (r < Rows - 1);
  const int Along = 1 + (c > 0) + (c < Cols - 1);
  return Across * Along - 1;
}

}  // namespace

EnvelopeSystems BuildEnvelopeSystems(const Gridel& Signal, const Gridel& MinMarks,
                                     const Gridel& MaxMarks, double pMin, double pMax, double Alpha,
                                     bool WideWindow, const FitState::DrawSource& Draw,
                                     std::ostream* Progress, ThreadCount Threads) {
  const int Rows = Signal.NRows();
  const int Cols = Signal.NCols();
  const int n = Rows * Cols;
  const int h = WideWindow ? 2 : 1;

  EnvelopeSystems S;
  S.bA = MV_Vector_double(n, 0.0);
  S.bB = MV_Vector_double(n, 0.0);

  // The draws stay on this thread, whatever the marks say.
  std::vector<unsigned char> Flags = DrawRandomConstraints(n, pMin, pMax, Draw, Progress);

  // Every row's length is known from its flags and its place in the grid: each share of pixels
  // counts its entries, the shares' first entries follow in share order, and each share then
  // writes its rows where the single-threaded loop would have appended them.
  const int Shares = RowShareCount(Threads, n);
  std::vector<std::size_t> StartA(static_cast<std::size_t>(Shares) + 1, 0);
  std::vector<std::size_t> StartB(static_cast<std::size_t>(Shares) + 1, 0);
  std::vector<int> ConstrainedA(static_cast<std::size_t>(Shares), 0);
  std::vector<int> ConstrainedB(static_cast<std::size_t>(Shares), 0);
  // At most eight neighbours and the diagonal per row: room for the bound is taken here, where
  // a failure can still be reported, and only the pages of the entries made are ever written.
  const std::size_t Bound = 9 * static_cast<std::size_t>(n);
  for (EnvelopeTriplets* T : {&S.A, &S.B}) {
    T->Rows.reserve(Bound);
    T->Cols.reserve(Bound);
    T->Vals.reserve(Bound);
  }
  const auto CountShare = [&](int s) {
    std::size_t EntriesA = 0, EntriesB = 0;
    int MinRows = 0, MaxRows = 0;
    const long End = RowShareStart(n, s + 1, Shares);
    for (long i = RowShareStart(n, s, Shares); i < End; ++i) {
      const int r = static_cast<int>(i / Cols);
      const int c = static_cast<int>(i % Cols);
      const bool IsMin = (Flags[i] & MinFlag) || (MinMarks(r, c) < 0);
      const bool IsMax = (Flags[i] & MaxFlag) || (MaxMarks(r, c) > 0);
      Flags[i] = static_cast<unsigned char>((IsMin ? MinFlag : 0) | (IsMax ? MaxFlag : 0));
      const int Free = NeighbourCount(Rows, Cols, r, c) + 1;
      EntriesA += IsMin ? 1 : Free;
      EntriesB += IsMax ? 1 : Free;
      MinRows += IsMin;
      MaxRows += IsMax;
    }
    ConstrainedA[s] = MinRows;
    ConstrainedB[s] = MaxRows;
    StartA[s + 1] = EntriesA;
    StartB[s + 1] = EntriesB;
  };
  const auto StartShares = [&] {
    for (int s = 0; s < Shares; ++s) {
      StartA[s + 1] += StartA[s];
      StartB[s + 1] += StartB[s];
      S.ConstrainedA += ConstrainedA[s];
      S.ConstrainedB += ConstrainedB[s];
    }
  };

  static const int NeighbourDr[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  static const int NeighbourDc[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

  const auto FillShare = [&](int s) {
    std::size_t eA = StartA[s];
    std::size_t eB = StartB[s];
    int* const RowsA = S.A.Rows.data();
    int* const ColsA = S.A.Cols.data();
    double* const ValsA = S.A.Vals.data();
    int* const RowsB = S.B.Rows.data();
    int* const ColsB = S.B.Cols.data();
    double* const ValsB = S.B.Vals.data();
    const int End = static_cast<int>(RowShareStart(n, s + 1, Shares));
    for (int i = static_cast<int>(RowShareStart(n, s, Shares)); i < End; ++i) {
      const int r = i / Cols;
      const int c = i % Cols;
      const bool IsMin = Flags[i] & MinFlag;
      const bool IsMax = Flags[i] & MaxFlag;
      const double Centre = Signal(r, c);
      if (IsMin) S.bA(i) = Centre;
      if (IsMax) S.bB(i) = Centre;

      if (!(IsMin && IsMax)) {
        const double Sigma = LocalSigma(Signal, Rows, Cols, r, c, h);
        const std::size_t FirstA = eA;
        const std::size_t FirstB = eB;
        double Sum = 0.0;
        for (int k = 0; k < 8; ++k) {
          const int l = r + NeighbourDr[k];
          const int m = c + NeighbourDc[k];
          if (l < 0 || l >= Rows || m < 0 || m >= Cols) continue;
          const int j = l * Cols + m;
          const double Omega = WFunc(Alpha * Centre, Alpha * Signal(l, m), Sigma);
          Sum += Omega;
          if (!IsMin) {
            RowsA[eA] = i;
            ColsA[eA] = j;
            ValsA[eA++] = -Omega;
          }
          if (!IsMax) {
            RowsB[eB] = i;
            ColsB[eB] = j;
            ValsB[eB++] = -Omega;
          }
        }
        const double f = Sum > 1e-25 ? 1.0 / Sum : 1.0;
        for (std::size_t e = FirstA; e < eA; ++e) ValsA[e] *= f;
        for (std::size_t e = FirstB; e < eB; ++e) ValsB[e] *= f;
      }

      // The diagonal follows the pixel's off-diagonal entries in both systems.
      RowsA[eA] = i;
      ColsA[eA] = i;
      ValsA[eA++] = 1.0;
      RowsB[eB] = i;
      ColsB[eB] = i;
      ValsB[eB++] = 1.0;
    }
  };
  // Array a of the six (rows, columns, values of A, then of B) at its final size.
  const int Arrays = 6;
  const auto Size = [&S, &StartA, &StartB, Shares](int a) {
    EnvelopeTriplets& T = a < 3 ? S.A : S.B;
    const std::size_t Entries = a < 3 ? StartA[Shares] : StartB[Shares];
    if (a % 3 == 0) T.Rows.resize(Entries);
    if (a % 3 == 1) T.Cols.resize(Entries);
    if (a % 3 == 2) T.Vals.resize(Entries);
  };
  if (Shares <= 1) {
    CountShare(0);
    StartShares();
    for (int a = 0; a < Arrays; ++a) Size(a);
    FillShare(0);
    return S;
  }

  // Fresh memory is mapped page by page at its first write, which on one thread costs several
  // times the writing: each share first writes a byte of every page of its own entries, so the
  // pages are mapped by the team, and the sizing of the arrays then only writes.
  ParallelRegion(Shares, [&] {
#pragma omp for schedule(static)
    for (int s = 0; s < Shares; ++s) CountShare(s);
#pragma omp single
    StartShares();
#pragma omp for schedule(static)
    for (int s = 0; s < Shares; ++s) {
      TouchPages(S.A.Rows.data(), StartA[s], StartA[s + 1]);
      TouchPages(S.A.Cols.data(), StartA[s], StartA[s + 1]);
      TouchPages(S.A.Vals.data(), StartA[s], StartA[s + 1]);
      TouchPages(S.B.Rows.data(), StartB[s], StartB[s + 1]);
      TouchPages(S.B.Cols.data(), StartB[s], StartB[s + 1]);
      TouchPages(S.B.Vals.data(), StartB[s], StartB[s + 1]);
    }
    // Each array is sized on a thread of its own: the sizing writes every entry once more.
#pragma omp for schedule(static, 1)
    for (int a = 0; a < Arrays; ++a) Size(a);
#pragma omp for schedule(static)
    for (int s = 0; s < Shares; ++s) FillShare(s);
  });
  return S;
}

EnvelopeSystems BuildEnvelopeSystems(const Gridel& Signal, const Gridel& MinMarks,
                                     const Gridel& MaxMarks, double pMin, double pMax, double Alpha,
                                     bool WideWindow, const std::vector<double>* Draws,
                                     std::ostream* Progress, ThreadCount Threads) {
  if (!Draws)
    return BuildEnvelopeSystems(Signal, MinMarks, MaxMarks, pMin, pMax, Alpha, WideWindow,
                                ProcessFitState().Draws(), Progress, Threads);
  // The builder draws u1, u2 of pixel 0, then of pixel 1, ...: the list read in order.
  std::size_t Next = 0;
  const FitState::DrawSource FromList = [Draws, &Next] { return (*Draws)[Next++]; };
  return BuildEnvelopeSystems(Signal, MinMarks, MaxMarks, pMin, pMax, Alpha, WideWindow, FromList,
                              Progress, Threads);
}
