// Construction of benchmark systems: log luminance of a picture, its minima from
// the grid's own detector, and the rows from the decomposer's own row builder.
#include "envelope_system.h"

#include <Magick++.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Gridel.h"
#include "NHLSOpt.h"

namespace {

// ln(0.1 + L) with L = 0.3 R + 0.7 G + 0.01 B + 0.01 of the linearised channels.
Gridel LogLuminance(const std::string& name, int size) {
  Magick::InitializeMagick(nullptr);
  Magick::Image image(name);
  Magick::Geometry g(size, size);
  g.aspect(true);
  image.resize(g);
  const int w = static_cast<int>(image.columns()), h = static_cast<int>(image.rows());
  Gridel s(h, w);
  const Magick::PixelPacket* px = image.getConstPixels(0, 0, w, h);
  using MagickCore::Quantum;
  const double q = QuantumRange;
  for (int i = 0; i < w * h; i++) {
    const double R = std::pow(px[i].red / q, 2.2);
    const double G = std::pow(px[i].green / q, 2.2);
    const double B = std::pow(px[i].blue / q, 2.2);
    s(i / w, i % w) = std::log(0.1 + (0.3 * R + 0.7 * G + 0.01 * B + 0.01));
  }
  return s;
}

}  // namespace

EnvelopeSystem BuildEnvelopeSystem(const std::string& name, int size) {
  EnvelopeSystem sys;
  const Gridel s = LogLuminance(name, size);
  sys.rows = s.NRows();
  sys.cols = s.NCols();
  const int n = sys.rows * sys.cols;

  // The minima as the fitting finds them; no maxima, and no random constraints (every draw 1,
  // both probabilities 0), so system A is the lower envelope of the minima alone.
  ExtremumList mins, maxs;
  s.StationaryPointsStatistical(mins, maxs, 1e-5 * s.GetDR(), 3, 0);
  sys.detector = "Gridel::StationaryPointsStatistical (KSize 3, Leniency 0)";
  Gridel minMarks(sys.rows, sys.cols), maxMarks(sys.rows, sys.cols);
  for (const auto& p : mins) minMarks(p.first, p.second) = -1.0;
  const std::vector<double> draws(2 * static_cast<std::size_t>(n), 1.0);
  // Alpha 1 and the 3 x 3 statistics window, as in the fitting's even calls.
  EnvelopeSystems both =
      BuildEnvelopeSystems(s, minMarks, maxMarks, 0.0, 0.0, 1.0, false, &draws, nullptr);

  sys.r = std::move(both.A.Rows);
  sys.c = std::move(both.A.Cols);
  sys.v = std::move(both.A.Vals);
  sys.b.resize(n);
  for (int i = 0; i < n; i++) sys.b[i] = both.bA(i);
  sys.constrained = static_cast<int>(mins.size());
  return sys;
}
