// ReducedCopies: the halvings, plane by plane over threads (each plane is one job, so the split
// changes no value).
#include "ReducedCopies.h"

#include <algorithm>
#include <cmath>

#include "ThreadSplit.h"

std::vector<float> HalvePlane(const float* src, int w, int h) {
  const int hw = (w + 1) / 2;
  const int hh = (h + 1) / 2;
  std::vector<float> dst(static_cast<std::size_t>(hw) * hh);
  for (int y = 0; y < hh; ++y) {
    const float* r0 = src + static_cast<std::size_t>(2 * y) * w;
    const float* r1 = 2 * y + 1 < h ? r0 + w : nullptr;
    float* out = dst.data() + static_cast<std::size_t>(y) * hw;
    for (int x = 0; x < hw; ++x) {
      const int a = 2 * x;
      const bool two = a + 1 < w;
      float sum = r0[a];
      int count = 1;
      if (two) sum += r0[a + 1], ++count;
      if (r1 != nullptr) {
        sum += r1[a], ++count;
        if (two) sum += r1[a + 1], ++count;
      }
      out[x] = count == 4 ? sum * 0.25f : sum / static_cast<float>(count);
    }
  }
  return dst;
}

ReducedCopies::ReducedCopies(const PlaneSet& full, float gamma, unsigned threads) {
  _levels.push_back(full);
  const double invGamma = 1.0 / static_cast<double>(gamma);
  // As Recompose powers: in double precision, the result stored as float. A ratio is never
  // negative in a decomposition; should a file hold one, it shows as black.
  const auto powers = [invGamma](const float* x, std::size_t n) {
    std::vector<float> p(n);
    for (std::size_t k = 0; k < n; ++k)
      p[k] = x[k] > 0.0f ? static_cast<float>(std::pow(static_cast<double>(x[k]), invGamma)) : 0.0f;
    return p;
  };
  // Level 0's powers too: at 1:1 and beyond they spare two of the three powers per pixel.
  {
    const std::size_t n = static_cast<std::size_t>(full.w) * full.h;
    std::vector<std::vector<float>> p(3);
    EachOnThreads(3, threads, [&](std::size_t c) { p[c] = powers(full.ratios[c], n); });
    for (int c = 0; c < 3; ++c) {
      _store.push_back(std::move(p[c]));
      _levels[0].ratioPowers[c] = _store.back().data();
    }
  }
  while (std::max(_levels.back().w, _levels.back().h) > kSmallestSide) {
    const PlaneSet& from = _levels.back();
    const std::size_t M = from.modes.size();
    // Planes 0..M-1 the modes, M..M+2 the ratios, M+3..M+5 the ratios' powers.
    std::vector<std::vector<float>> planes(M + 6);
    EachOnThreads(M + 3, threads, [&](std::size_t i) {
      const float* src = i < M ? from.modes[i] : from.ratios[i - M];
      planes[i] = HalvePlane(src, from.w, from.h);
      if (i >= M) planes[i + 3] = powers(planes[i].data(), planes[i].size());
    });
    PlaneSet to;
    to.w = (from.w + 1) / 2;
    to.h = (from.h + 1) / 2;
    for (std::size_t k = 0; k < M; ++k) to.modes.push_back(planes[k].data());
    for (int c = 0; c < 3; ++c) {
      to.ratios[c] = planes[M + c].data();
      to.ratioPowers[c] = planes[M + 3 + c].data();
    }
    // Moving a vector keeps its data where it is, so the pointers above stay valid.
    for (auto& p : planes) _store.push_back(std::move(p));
    _levels.push_back(std::move(to));
  }
}

std::size_t ReducedCopies::Bytes() const {
  std::size_t b = 0;
  for (const auto& p : _store) b += p.capacity() * sizeof(float);
  return b;
}
