// Recomposition of the displayed image, optionally split into pixel ranges over threads. Each
// pixel depends only on its own inputs, so the split cannot change any result.
#include "Recompose.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "ThreadSplit.h"

namespace {

float MeanOf(const float* m, std::size_t n) {
  // Buffer order, single precision: this order fixes the result.
  float sum = 0.0f;
  for (std::size_t p = 0; p < n; ++p) sum += m[p];
  return sum / static_cast<float>(n);
}

void RecomposeRange(const RecomposeInput& in, const std::vector<float>& c,
                    const std::vector<float>& mu, double invGamma, int showWhat, std::size_t begin,
                    std::size_t end, float* pix) {
  const std::size_t M = in.modes.size();
  const float* R = in.ratios[0];
  const float* G = in.ratios[1];
  const float* B = in.ratios[2];
  for (std::size_t p = begin; p < end; ++p) {
    float* out = pix + 4 * p;
    out[3] = 1.0f;
    if (showWhat == ShowChrominance) {
      out[0] = R[p];
      out[1] = G[p];
      out[2] = B[p];
      continue;
    }
    float s = 0.0f;
    for (std::size_t k = 0; k < M; ++k) s += mu[k] + (in.modes[k][p] - mu[k]) * c[k];
    const double e = static_cast<double>(std::exp(s)) - 0.1;
    const float Y = static_cast<float>(std::max(0.0001, e));
    if (showWhat == ShowLuminance) {
      const float v = static_cast<float>(std::pow(static_cast<double>(Y), invGamma));
      out[0] = out[1] = out[2] = v;
      continue;
    }
    const float* X[3] = {R, G, B};
    for (int ch = 0; ch < 3; ++ch) {
      // A zero ratio gives 0 also when e^s overflowed to infinity, where 0 * inf would be an
      // invalid operation (and a trap in the equalizer); for finite Y the result is the same.
      const float x = X[ch][p];
      const float prod = x == 0.0f ? 0.0f : x * Y;
      out[ch] = static_cast<float>(std::pow(static_cast<double>(prod), invGamma));
    }
  }
}

}  // namespace

std::vector<float> ModeMeans(const RecomposeInput& in, bool avPolicy, unsigned threads) {
  std::vector<float> mu(in.modes.size(), 0.0f);
  if (!avPolicy || in.n == 0) return mu;
  // One mode per job: each sum keeps its buffer order whatever the thread count.
  EachOnThreads(in.modes.size(), threads,
                [&](std::size_t k) { mu[k] = MeanOf(in.modes[k], in.n); });
  return mu;
}

void Recompose(const RecomposeInput& in, const std::vector<float>& coefs, bool avPolicy,
               float gamma, int showWhat, float* pix, unsigned threads) {
  const std::vector<float> mu = ModeMeans(in, avPolicy, threads);
  std::vector<float> c(in.modes.size(), 0.0f);
  std::copy_n(coefs.begin(), std::min(coefs.size(), c.size()), c.begin());
  const double invGamma = 1.0 / static_cast<double>(gamma);
  BandsOnThreads(in.n, threads, [&](std::size_t b, std::size_t e) {
    RecomposeRange(in, c, mu, invGamma, showWhat, b, e, pix);
  });
}

unsigned RecomposeThreads(std::size_t n) {
  // Below this many pixels a thread costs more than it saves.
  const std::size_t perThread = 65536;
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted = std::max<std::size_t>(1, n / perThread);
  return static_cast<unsigned>(std::min<std::size_t>({wanted, hw, 16}));
}
