// Extremum detector variants and diagnostic views of the equalizer's grid: five alternative
// detectors, the inflection-point finder, two views that only paint, and the numbered picture of
// StationaryPointsStatistical. Each picture has one pixel per element, row 0 at the top of the
// file; red marks a minimum (or an inflection point), green a maximum, yellow both.
//
// A picture that cannot be written is reported by the image writer and changes no result.
#include <cmath>
#include <iostream>
#include <string>

#include "Gridel.h"
#include "GridelSampling.h"
#include "PFMImage.h"

// Comparisons use the quiet forms (std::isless, ...): same answers as the operators, but a NaN
// counts nothing without raising the invalid-operation trap that the programs switch on.

namespace {

PFMImage BlackPicture(const Gridel& M) { return PFMImage(M.NCols(), M.NRows()); }
void PaintMin(PFMImage& Img, int r, int c) { Img(r, c).r = 1.0f; }
void PaintMax(PFMImage& Img, int r, int c) { Img(r, c).g = 1.0f; }

// Inverted, so that row 0 of the grid is the first scan line of the file.
void WritePicture(PFMImage& Img, const std::string& Name) { Img.Write(Name.c_str(), true); }

// "./output/debug<N>.exr" from a call counter; the counter moves on once the name is formed.
std::string NumberedName(int& NthTime) {
  const std::string Name = "./output/debug" + std::to_string(NthTime) + ".exr";
  ++NthTime;
  return Name;
}

std::string ViewName(const std::string& str, int suffix) {
  return str + (suffix >= 0 ? std::to_string(suffix) : std::string()) + ".exr";
}

// 8 M(r, c) minus the sum of the eight neighbours, the sum taken row by row.
double L8(const Gridel& M, int r, int c) {
  const double Neighbours = M(r - 1, c - 1) + M(r - 1, c) + M(r - 1, c + 1) + M(r, c - 1) +
                            M(r, c + 1) + M(r + 1, c - 1) + M(r + 1, c) + M(r + 1, c + 1);
  return 8 * M(r, c) - Neighbours;
}

// Central differences (not halved) and the second differences at an interior point.
struct Derivatives {
  double Lx, Ly, Lxx, Lyy, Lxy;
};
Derivatives DerivativesAt(const Gridel& M, int r, int c) {
  Derivatives d;
  d.Lx = M(r, c + 1) - M(r, c - 1);
  d.Ly = M(r + 1, c) - M(r - 1, c);
  d.Lxx = M(r, c - 1) - 2 * M(r, c) + M(r, c + 1);
  d.Lyy = M(r - 1, c) - 2 * M(r, c) + M(r + 1, c);
  d.Lxy = (M(r + 1, c + 1) - M(r + 1, c - 1)) - (M(r - 1, c + 1) - M(r - 1, c - 1));
  return d;
}

}  // namespace

void Gridel::WriteStatisticalPicture(const Gridel& MinMarks, const Gridel& MaxMarks) const {
  static int NthTime = 0;
  PFMImage Img = BlackPicture(*this);
  const int NR = NRows();
  const int NC = NCols();
  for (int r = 0; r < NR && r < MinMarks.NRows() && r < MaxMarks.NRows(); ++r)
    for (int c = 0; c < NC && c < MinMarks.NCols() && c < MaxMarks.NCols(); ++c) {
      if (MinMarks(r, c) > 0.5) PaintMin(Img, r, c);
      if (MaxMarks(r, c) > 0.5) PaintMax(Img, r, c);
    }
  WritePicture(Img, NumberedName(NthTime));
}

int Gridel::InflPoints(ExtremumList& p, double Thresh) const {
  const int NR = NRows();
  const int NC = NCols();
  // A grid without elements has no corners to enter.
  if (NR > 0 && NC > 0) {
    p.emplace_back(0, 0);
    p.emplace_back(0, NC - 1);
    p.emplace_back(NR - 1, 0);
    p.emplace_back(NR - 1, NC - 1);
  }
  for (int r = 1; r <= NR - 2; ++r)
    for (int c = 1; c <= NC - 2; ++c)
      if (std::isless(std::fabs(L8(*this, r, c)), Thresh)) p.emplace_back(r, c);
  return static_cast<int>(p.size());
}

int Gridel::StationaryPoints(ExtremumList& min, ExtremumList& max, double Thresh) const {
  const int NR = NRows();
  const int NC = NCols();
  const Gridel& M = *this;
  PFMImage Img = BlackPicture(M);
  int Cnt = 0;
  for (int r = 2; r <= NR - 3; ++r)
    for (int c = 2; c <= NC - 3; ++c) {
      // Signed sum of the five-tap derivative responses along rows and columns.
      const double MagGrad = -0.0828 * M(r + 2, c) + 0.66561 * M(r + 1, c) - 0.66561 * M(r - 1, c) +
                             0.0828 * M(r - 2, c) - 0.0828 * M(r, c + 2) + 0.66561 * M(r, c + 1) -
                             0.66561 * M(r, c - 1) + 0.0828 * M(r, c - 2);
      if (!std::isless(MagGrad, Thresh)) continue;
      ++Cnt;
      // Accumulated term by term in this order; regrouping would change the rounding.
      double Lap = -4.99934 * M(r, c);
      Lap += -0.08328 * M(r + 2, c);
      Lap += 1.33311 * M(r + 1, c);
      Lap += 1.33311 * M(r - 1, c);
      Lap += -0.08328 * M(r - 2, c);
      Lap += -0.08328 * M(r, c + 2);
      Lap += 1.33311 * M(r, c + 1);
      Lap += 1.33311 * M(r, c - 1);
      Lap += -0.08328 * M(r, c - 2);
      if (std::isless(Lap, 0.0)) {
        PaintMax(Img, r, c);
        max.emplace_back(r, c);
      } else if (std::isgreater(Lap, 0.0)) {
        PaintMin(Img, r, c);
        min.emplace_back(r, c);
      }
    }
  WritePicture(Img, "./output/debug.exr");
  return Cnt;
}

int Gridel::StationaryPointsHat(ExtremumList& mins, ExtremumList& maxs, double Thresh) const {
  static int NthTime = 0;
  const int NR = NRows();
  const int NC = NCols();
  const Gridel& M = *this;
  PFMImage Img = BlackPicture(M);
  const int NMinAccept = 2;
  const int NMaxAccept = 2;
  for (int r = 2; r <= NR - 3; ++r)
    for (int c = 2; c <= NC - 3; ++c) {
      const double Central = M(r, c);
      int CntMax = 0;
      int CntMin = 0;
      for (int l = r - 1; l <= r + 1; ++l)
        for (int m = c - 1; m <= c + 1; ++m) {
          if (l == r && m == c) continue;
          const double Adjacent = M(l, m);
          if (std::isgreater(Adjacent - Central, Thresh)) ++CntMax;
          if (std::isgreater(Central - Adjacent, Thresh)) ++CntMin;
        }
      if (CntMin <= NMinAccept && CntMin < CntMax) {
        mins.emplace_back(r, c);
        PaintMin(Img, r, c);
      }
      if (CntMax <= NMaxAccept && CntMax < CntMin) {
        maxs.emplace_back(r, c);
        PaintMax(Img, r, c);
      }
    }
  WritePicture(Img, NumberedName(NthTime));
  return static_cast<int>(mins.size() + maxs.size());
}

int Gridel::StationaryPointsRidge(ExtremumList& mins, ExtremumList& maxs, double) const {
  const int NR = NRows();
  const int NC = NCols();
  PFMImage Img = BlackPicture(*this);
  const double eps = 0.01;
  for (int r = 1; r <= NR - 2; ++r)
    for (int c = 1; c <= NC - 2; ++c) {
      const Derivatives d = DerivativesAt(*this, r, c);
      double Denom = std::sqrt((d.Lxx - d.Lyy) * (d.Lxx - d.Lyy) + 4 * d.Lxy * d.Lxy);
      if (std::isless(std::fabs(Denom), 1e-17)) Denom = 1;
      const double T = (d.Lxx - d.Lyy) / Denom;
      if (std::isless(T, -1.0)) {
        std::cout << Denom << ' ' << T << ' ' << d.Lxx << ' ' << d.Lyy << ' ' << d.Lxy << std::endl;
        continue;
      }
      const double cosBeta = std::sqrt(0.5 * (1 + T));
      double sinBeta = std::sqrt(0.5 * (1 - T));
      if (!std::isgreater(d.Lxy, 0.0)) sinBeta = -sinBeta;
      const double Lp = sinBeta * d.Lx - cosBeta * d.Ly;
      const double Lq = sinBeta * d.Ly + cosBeta * d.Lx;
      const double Lpp = sinBeta * d.Lxx - cosBeta * d.Lxy;
      const double Lqq = sinBeta * d.Lyy + cosBeta * d.Lxy;
      const bool Maximum = std::isgreater(eps, std::fabs(Lp)) && std::islessequal(Lpp, 0.0) &&
                           std::isgreaterequal(std::fabs(Lpp), std::fabs(Lqq));
      const bool Minimum = std::isgreater(eps, std::fabs(Lq)) && std::isgreaterequal(Lqq, 0.0) &&
                           std::isgreaterequal(std::fabs(Lqq), std::fabs(Lpp));
      if (Minimum) {
        mins.emplace_back(r, c);
        PaintMin(Img, r, c);
      }
      if (Maximum) {
        maxs.emplace_back(r, c);
        PaintMax(Img, r, c);
      }
    }
  WritePicture(Img, "output/rvs.exr");
  return static_cast<int>(mins.size() + maxs.size());
}

int Gridel::StationaryPointsRidge2(ExtremumList& mins, ExtremumList& maxs, double Thresh) const {
  const int NR = NRows();
  const int NC = NCols();
  PFMImage Img = BlackPicture(*this);
  const double Eps = Thresh;
  for (int r = 1; r <= NR - 2; ++r)
    for (int c = 1; c <= NC - 2; ++c) {
      const Derivatives d = DerivativesAt(*this, r, c);
      const double T = d.Lxx + d.Lyy;
      const double D = d.Lxx * d.Lyy - d.Lxy * d.Lxy;
      // T^2/4 - D equals ((Lxx - Lyy)/2)^2 + Lxy^2 and so is never negative; a value below 0
      // comes from rounding only and is taken as 0 rather than producing a NaN.
      double Disc = T * T / 4 - D;
      if (std::isless(Disc, 0.0)) Disc = 0.0;
      const double L1 = T / 2 + std::sqrt(Disc);
      const double L2 = T / 2 - std::sqrt(Disc);
      double Lp = d.Lx;
      double Lq = d.Ly;
      const double Lpp = L1;
      const double Lqq = L2;
      if (std::isgreater(std::fabs(d.Lxy), 1e-4)) {
        Lp = d.Lxy * d.Ly + (L1 - d.Lyy) * d.Lx;
        Lq = d.Lxy * d.Ly + (L2 - d.Lyy) * d.Lx;
      }
      if (std::isgreater(Eps, std::fabs(Lp)) && std::isgreaterequal(std::fabs(Lpp), std::fabs(Lqq)))
        PaintMin(Img, r, c);
      else if (std::isgreater(Eps, std::fabs(Lq)) &&
               std::islessequal(std::fabs(Lpp), std::fabs(Lqq)))
        PaintMax(Img, r, c);
    }
  // The lists are read back from the picture, row-major.
  for (int r = 0; r < NR; ++r)
    for (int c = 0; c < NC; ++c) {
      if (Img(r, c).r > 0) mins.emplace_back(r, c);
      if (Img(r, c).g > 0) maxs.emplace_back(r, c);
    }
  WritePicture(Img, "output/rvs.exr");
  return static_cast<int>(mins.size() + maxs.size());
}

int Gridel::StationaryPointsGrad(ExtremumList& mins, ExtremumList& maxs, double Thresh) const {
  const int NR = NRows();
  const int NC = NCols();
  const Gridel& M = *this;
  PFMImage Img = BlackPicture(M);
  Gridel GradNorm(NR, NC);
  NormalizedGrad(GradNorm);
  for (int r = 2; r <= NR - 3; ++r)
    for (int c = 2; c <= NC - 3; ++c) {
      const double dx = M(r, c + 1) - M(r, c - 1);
      const double dy = M(r + 1, c) - M(r - 1, c);
      const double d2x = M(r, c - 1) - 2 * M(r, c) + M(r, c + 1);
      const double d2y = M(r - 1, c) - 2 * M(r, c) + M(r + 1, c);
      const double n = GradNorm(r, c);
      const double unit_dx = dx / n;
      const double unit_dy = dy / n;
      // One unit step ahead and behind along the gradient; column first, then row. The steps
      // stay within one element, so the samples never leave the grid.
      const double plus = bilinear_interpolation(GradNorm, c + unit_dx, r + unit_dy);
      const double minus = bilinear_interpolation(GradNorm, c - unit_dx, r - unit_dy);
      const bool is_extrema = std::isless(n, plus + Thresh) && std::isless(n, minus + Thresh);
      const bool is_max = is_extrema && std::isgreater(Thresh, d2x) && std::isgreater(Thresh, d2y);
      const bool is_min =
          is_extrema && std::isgreater(d2x, -Thresh) && std::isgreater(d2y, -Thresh);
      if (is_max) {
        maxs.emplace_back(r, c);
        PaintMax(Img, r, c);
      }
      if (is_min) {
        mins.emplace_back(r, c);
        PaintMin(Img, r, c);
      }
    }
  WritePicture(Img, "output/rvs.exr");
  return static_cast<int>(mins.size() + maxs.size());
}

int Gridel::ViewStationaryPoints(const std::string& str, double Thresh, int suffix) const {
  const int NR = NRows();
  const int NC = NCols();
  const Gridel& M = *this;
  PFMImage Img = BlackPicture(M);
  int Cnt = 0;
  for (int r = 1; r <= NR - 2; ++r)
    for (int c = 1; c <= NC - 2; ++c) {
      // Sobel responses.
      const double Gx = M(r - 1, c - 1) - M(r - 1, c + 1) + 2 * M(r, c - 1) - 2 * M(r, c + 1) +
                        M(r + 1, c - 1) - M(r + 1, c + 1);
      const double Gy = M(r - 1, c - 1) + 2 * M(r - 1, c) + M(r - 1, c + 1) - M(r + 1, c - 1) -
                        2 * M(r + 1, c) - M(r + 1, c + 1);
      const double MagGrad = Gx * Gx + Gy * Gy;
      if (!std::isless(MagGrad, Thresh)) continue;
      ++Cnt;
      const double Lap = L8(M, r, c);
      if (std::isless(Lap, 0.0))
        PaintMax(Img, r, c);
      else if (std::isgreater(Lap, 0.0))
        PaintMin(Img, r, c);
    }
  WritePicture(Img, ViewName(str, suffix));
  return Cnt;
}

int Gridel::ViewInflPoints(const std::string& str, double Thresh, int suffix) const {
  const int NR = NRows();
  const int NC = NCols();
  PFMImage Img = BlackPicture(*this);
  int Cnt = 0;
  for (int r = 1; r <= NR - 2; ++r)
    for (int c = 1; c <= NC - 2; ++c) {
      const double Lap = std::fabs(L8(*this, r, c));
      if (std::isless(1e-5, Lap) && std::isless(Lap, Thresh)) {
        ++Cnt;
        PaintMin(Img, r, c);
      }
    }
  WritePicture(Img, ViewName(str, suffix));
  return Cnt;
}
