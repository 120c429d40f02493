// Construction of benchmark systems: log luminance of a picture, its minima,
// and the weighted 8-neighbour rows with the 3 x 3 statistics window.
#include "envelope_system.h"

#include <Magick++.h>

#include <algorithm>
#include <cmath>
#include <utility>

#ifdef SPARSE_BENCH_HAVE_GRIDEL
#include "Gridel.h"
#endif

namespace {

const double kMinSig = 0.0001;
const double kMaxSig = 10.0;

// ln(0.1 + L) with L = 0.3 R + 0.7 G + 0.01 B + 0.01 of the linearised channels.
std::vector<double> LogLuminance(const std::string& name, int size) {
  Magick::InitializeMagick(nullptr);
  Magick::Image image(name);
  Magick::Geometry g(size, size);
  g.aspect(true);
  image.resize(g);
  const int w = static_cast<int>(image.columns()), h = static_cast<int>(image.rows());
  std::vector<double> s(static_cast<size_t>(w) * h);
  const Magick::PixelPacket* px = image.getConstPixels(0, 0, w, h);
  using MagickCore::Quantum;
  const double q = QuantumRange;
  for (int i = 0; i < w * h; i++) {
    const double R = std::pow(px[i].red / q, 2.2);
    const double G = std::pow(px[i].green / q, 2.2);
    const double B = std::pow(px[i].blue / q, 2.2);
    s[i] = std::log(0.1 + (0.3 * R + 0.7 * G + 0.01 * B + 0.01));
  }
  return s;
}

std::vector<std::pair<int, int>> Minima(const std::vector<double>& s, int rows, int cols,
                                        const char*& detector) {
#ifdef SPARSE_BENCH_HAVE_GRIDEL
  Gridel grid(rows, cols);
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) grid(r, c) = s[r * cols + c];
  ExtremumList mins, maxs;
  grid.StationaryPointsStatistical(mins, maxs, 1e-5 * grid.GetDR(), 3, 0);
  detector = "Gridel::StationaryPointsStatistical (KSize 3, Leniency 0)";
  return mins;
#else
  // Strict 3 x 3 local minima, inner pixels only.
  std::vector<std::pair<int, int>> mins;
  for (int r = 1; r + 1 < rows; r++)
    for (int c = 1; c + 1 < cols; c++) {
      const double v = s[r * cols + c];
      bool strict = true;
      for (int dr = -1; dr <= 1 && strict; dr++)
        for (int dc = -1; dc <= 1 && strict; dc++)
          if ((dr || dc) && !(v < s[(r + dr) * cols + c + dc])) strict = false;
      if (strict) mins.push_back({r, c});
    }
  detector = "strict 3 x 3 local minima (local finder)";
  return mins;
#endif
}

}  // namespace

EnvelopeSystem BuildEnvelopeSystem(const std::string& name, int size) {
  EnvelopeSystem sys;
  const std::vector<double> s = LogLuminance(name, size);
  sys.rows = sys.cols = size;
  const int rows = size, cols = size, n = rows * cols;
  std::vector<char> isMin(n, 0);
  for (const auto& p : Minima(s, rows, cols, sys.detector)) isMin[p.first * cols + p.second] = 1;
  sys.b.assign(n, 0.0);
  const int h = 1, w = 3;
  for (int i = 0; i < n; i++) {
    const int r = i / cols, c = i % cols;
    if (isMin[i]) {
      sys.constrained++;
      sys.b[i] = s[i];
    } else {
      double sum = 0;
      for (int l = r - h; l <= r + h; l++)
        for (int m = c - h; m <= c + h; m++)
          if (l >= 0 && l < rows && m >= 0 && m < cols) {
            sum += s[l * cols + m];
          }
      const double mean = sum / (w * w);
      double V = 0, D = 0;
      for (int l = r - h; l <= r + h; l++)
        for (int m = c - h; m <= c + h; m++)
          if (l >= 0 && l < rows && m >= 0 && m < cols) {
            const double d = s[l * cols + m] - mean;
            V += d * d;
            const double e = s[l * cols + m] - s[i];
            D = std::max(D, e * e);
          }
      double sigma = std::max(-D / std::log(0.01), 0.6 * V / (w * w));
      if (!(sigma > kMinSig)) sigma = kMinSig;
      if (kMaxSig < sigma) sigma = kMaxSig;
      const size_t first = sys.v.size();
      double S = 0;
      for (int dr = -1; dr <= 1; dr++)
        for (int dc = -1; dc <= 1; dc++) {
          const int l = r + dr, m = c + dc;
          if ((dr == 0 && dc == 0) || l < 0 || l >= rows || m < 0 || m >= cols) continue;
          const double d = s[i] - s[l * cols + m];
          const double omega = std::exp(-(d * d) / sigma);
          S += omega;
          sys.r.push_back(i);
          sys.c.push_back(l * cols + m);
          sys.v.push_back(-omega);
        }
      const double f = S > 1e-25 ? 1 / S : 1;
      for (size_t k = first; k < sys.v.size(); k++) sys.v[k] *= f;
    }
    sys.r.push_back(i);
    sys.c.push_back(i);
    sys.v.push_back(1.0);
  }
  return sys;
}
