// Extremum detection for sifting: StationaryPointsStatistical, a window vote with a border rule.
#include <cmath>

#include "Gridel.h"
#include "RowShares.h"

// Comparisons below are the quiet forms (std::isgreater, ...): they give the same answers as the
// ordinary operators, but a NaN element counts nothing without raising the invalid-operation
// trap that the programs switch on.

void Gridel::MarkStatisticalExtrema(Gridel& MinMarks, Gridel& MaxMarks, double Thresh, int KSize,
                                    int Leniency, ThreadCount Threads) const {
  const int NR = NRows();
  const int NC = NCols();
  MinMarks = Gridel(NR, NC);
  MaxMarks = Gridel(NR, NC);
  const Gridel& M = *this;

  // Borders: each border point against its single inward neighbour, strictly, no threshold.
  // Corners take both rules and may end up marked both ways.
  for (int r = 0; r < NR; ++r) {
    if (std::isgreater(M(r, 1), M(r, 0))) MinMarks(r, 0) = 1.0;
    if (std::isless(M(r, 1), M(r, 0))) MaxMarks(r, 0) = 1.0;
    if (std::isgreater(M(r, NC - 2), M(r, NC - 1))) MinMarks(r, NC - 1) = 1.0;
    if (std::isless(M(r, NC - 2), M(r, NC - 1))) MaxMarks(r, NC - 1) = 1.0;
  }
  for (int c = 0; c < NC; ++c) {
    if (std::isgreater(M(1, c), M(0, c))) MinMarks(0, c) = 1.0;
    if (std::isless(M(1, c), M(0, c))) MaxMarks(0, c) = 1.0;
    if (std::isgreater(M(NR - 2, c), M(NR - 1, c))) MinMarks(NR - 1, c) = 1.0;
    if (std::isless(M(NR - 2, c), M(NR - 1, c))) MaxMarks(NR - 1, c) = 1.0;
  }

  // Interior: the second row and column from each edge are never classified. The window spans
  // offsets -KSize/2 ... KSize-1-KSize/2, one more above and left of the centre for even KSize.
  const int NMinAccept = Leniency;
  const int NMaxAccept = Leniency;
  const int Half = KSize / 2;
  // Only the part of the window inside the grid is visited, in the order of the full window: a
  // window wider than the grid (the coarse modes double it every time) costs no more than the
  // grid itself. Bounds in 64 bits: NR + Half may exceed the int range.
  const auto Clamp = [](long long v, long long lo, long long hi) {
    return static_cast<int>(v < lo ? lo : (v > hi ? hi : v));
  };
  // Rows are voted on by the team, dealt out in turn: the coarse windows make flat and textured
  // patches cost very different amounts. Each row writes only its own marks.
  ForRowsInTurn(Threads, NR - 4, [&](int Row) {
    const int r = Row + 2;
    const int ABegin = Clamp(static_cast<long long>(Half) - r, 0, KSize);
    const int AEnd = Clamp(static_cast<long long>(NR) + Half - r, 0, KSize);
    for (int c = 2; c <= NC - 3; ++c) {
      const int BBegin = Clamp(static_cast<long long>(Half) - c, 0, KSize);
      const int BEnd = Clamp(static_cast<long long>(NC) + Half - c, 0, KSize);
      const double Central = M(r, c);
      int CntMax = 0;
      int CntMin = 0;
      // Counts only grow, so once both exceed what an extremum may tolerate the point can be
      // neither: the vote stops there with the same outcome as a full count. Large windows of the
      // coarse modes thus cost little on textured pictures.
      bool Decided = false;
      for (int a = ABegin; a < AEnd && !Decided; ++a) {
        const int l = r + a - Half;
        for (int b = BBegin; b < BEnd; ++b) {
          const int m = c + b - Half;
          if (l == r && m == c) continue;
          const double Adjacent = M(l, m);
          if (std::isgreaterequal(Adjacent - Central, Thresh)) ++CntMax;
          if (std::isgreaterequal(Central - Adjacent, Thresh)) ++CntMin;
          if (CntMin > NMinAccept && CntMax > NMaxAccept) {
            Decided = true;
            break;
          }
        }
      }
      if (CntMin <= NMinAccept && CntMin < CntMax) MinMarks(r, c) = 1.0;
      if (CntMax <= NMaxAccept && CntMax < CntMin) MaxMarks(r, c) = 1.0;
    }
  });
}

int Gridel::StationaryPointsStatistical(ExtremumList& mins, ExtremumList& maxs, double Thresh,
                                        int KSize, int Leniency) const {
  return StationaryPointsStatistical(mins, maxs, Thresh, KSize, Leniency, ProcessThreads());
}

int Gridel::StationaryPointsStatistical(ExtremumList& mins, ExtremumList& maxs, double Thresh,
                                        int KSize, int Leniency, ThreadCount Threads) const {
  const int NR = NRows();
  const int NC = NCols();
  Gridel MinMarks(0, 0);
  Gridel MaxMarks(0, 0);
  // The border rule needs an inward neighbour in both directions.
  if (NR >= 2 && NC >= 2) {
    MarkStatisticalExtrema(MinMarks, MaxMarks, Thresh, KSize, Leniency, Threads);
    for (int r = 0; r < NR; ++r)
      for (int c = 0; c < NC; ++c) {
        if (MinMarks(r, c) > 0.5) mins.emplace_back(r, c);
        if (MaxMarks(r, c) > 0.5) maxs.emplace_back(r, c);
      }
  }
#ifdef GRIDEL_EQUALIZER_VARIANT
  // Every call numbers and writes its picture, an all-black one for a grid too small to mark.
  WriteStatisticalPicture(MinMarks, MaxMarks);
#endif
  return static_cast<int>(mins.size() + maxs.size());
}
