// The per-pixel recomposition shared by the window and the run without one, on small synthetic
// grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "FpTraps.h"
#include "Recompose.h"

namespace {

const float kGamma = 2.2f;
const double kInv = 1.0 / static_cast<double>(kGamma);

// Owns the arrays a RecomposeInput points into.
struct Stack {
  std::vector<std::vector<float>> modes;
  std::vector<float> r, g, b;
  RecomposeInput View() const {
    RecomposeInput in;
    for (const auto& m : modes) in.modes.push_back(m.data());
    in.ratios[0] = r.data();
    in.ratios[1] = g.data();
    in.ratios[2] = b.data();
    in.n = r.size();
    return in;
  }
  std::vector<float> Run(const std::vector<float>& coefs, bool av, int show,
                         unsigned threads = 1) const {
    std::vector<float> pix(4 * r.size(), -7.0f);
    Recompose(View(), coefs, av, kGamma, show, pix.data(), threads);
    return pix;
  }
};

// A picture split into two modes whose sum is the decomposer's log(0.1 + L).
Stack TwoModePicture(const std::vector<double>& L, const std::vector<float>& ratios) {
  Stack s;
  s.modes.assign(2, {});
  for (std::size_t p = 0; p < L.size(); ++p) {
    const float total = static_cast<float>(std::log(0.1 + L[p]));
    const float fine = 0.25f * std::sin(static_cast<float>(p));
    s.modes[0].push_back(fine);
    s.modes[1].push_back(total - fine);
    s.r.push_back(ratios[p % ratios.size()]);
    s.g.push_back(1.0f);
    s.b.push_back(ratios[(p + 1) % ratios.size()]);
  }
  return s;
}

float Lum(const std::vector<float>& pix, std::size_t p) {
  return static_cast<float>(std::pow(static_cast<double>(pix[4 * p]), static_cast<double>(kGamma)));
}

TEST(Recompose, AllCoefficientsOneGiveBackTheInputLuminanceAndColours) {
  const std::vector<double> L = {0.0, 0.001, 0.05, 0.3, 0.9, 1.0, 0.7};
  const Stack s = TwoModePicture(L, {0.5f, 1.5f, 0.0f});
  const std::vector<float> lum = s.Run({1, 1}, false, ShowLuminance);
  const std::vector<float> eq = s.Run({1, 1}, false, ShowEqualized);
  for (std::size_t p = 0; p < L.size(); ++p) {
    const double Y = std::max(0.0001, L[p]);
    EXPECT_NEAR(Lum(lum, p), Y, 1e-5 + 1e-5 * Y) << p;
    EXPECT_NEAR(eq[4 * p], std::pow(s.r[p] * Y, kInv), 1e-5) << p;
    EXPECT_NEAR(eq[4 * p + 1], std::pow(Y, kInv), 1e-5) << p;
    EXPECT_EQ(lum[4 * p + 3], 1.0f);
    EXPECT_EQ(eq[4 * p + 3], 1.0f);
  }
}

// Expected log luminance of one pixel, step by step in single precision.
float ExpectedS(const std::vector<float>& m, const std::vector<float>& mu,
                const std::vector<float>& c) {
  float s = 0.0f;
  for (std::size_t k = 0; k < m.size(); ++k) s += mu[k] + (m[k] - mu[k]) * c[k];
  return s;
}

float LumOutput(float s) {
  const float Y = static_cast<float>(std::max(0.0001, static_cast<double>(std::exp(s)) - 0.1));
  return static_cast<float>(std::pow(static_cast<double>(Y), kInv));
}

TEST(Recompose, SoloMinusOneAndTheAveragePolicyMatchTheirFormulas) {
  // Three modes over four pixels; the means are 0.25, -0.125 and 0.5 exactly.
  Stack s;
  s.modes = {{0.5f, 0.0f, 0.5f, 0.0f}, {-0.5f, 0.0f, 0.25f, -0.25f}, {0.5f, 0.5f, 0.5f, 0.5f}};
  s.r = s.g = s.b = {1, 1, 1, 1};
  const std::vector<float> mu = {0.25f, -0.125f, 0.5f};
  const std::vector<float> zero = {0, 0, 0};
  struct Case {
    const char* what;
    std::vector<float> coefs;
    bool av;
  };
  const std::vector<Case> cases = {
      {"solo mode 1, policy off: mode 1 alone", {0, 1, 0}, false},
      {"solo mode 1, policy on: the others keep their means", {0, 1, 0}, true},
      {"mode 0 subtracted", {-1, 1, 1}, false},
      {"mode 0 mirrored around its mean", {-1, 1, 1}, true},
      {"amplified", {3, 2.5f, 1}, true},
  };
  const std::vector<float> means = ModeMeans(s.View(), true);
  EXPECT_EQ(means, mu);
  EXPECT_EQ(ModeMeans(s.View(), false), zero);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> pix = s.Run(c.coefs, c.av, ShowLuminance);
    for (std::size_t p = 0; p < 4; ++p) {
      const std::vector<float> m = {s.modes[0][p], s.modes[1][p], s.modes[2][p]};
      const float expected = LumOutput(ExpectedS(m, c.av ? mu : zero, c.coefs));
      EXPECT_EQ(pix[4 * p], expected) << p;
      EXPECT_EQ(pix[4 * p + 1], expected);
      EXPECT_EQ(pix[4 * p + 2], expected);
    }
  }
  // Solo mode 1 with the policy off is exactly mode 1.
  const std::vector<float> solo = s.Run({0, 1, 0}, false, ShowLuminance);
  for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(solo[4 * p], LumOutput(s.modes[1][p]));
  // With the policy on, solo mode 1 of pixel 1 (mode 1 value 0) is the sum of the three means.
  const std::vector<float> soloAv = s.Run({0, 1, 0}, true, ShowLuminance);
  EXPECT_EQ(soloAv[4], LumOutput(0.25f + 0.0f + 0.5f));
}

TEST(Recompose, MeansAreSummedInBufferOrderInSinglePrecision) {
  // In buffer order 1e8 + 1 rounds back to 1e8, so the sum is 1 and not 2.
  Stack s;
  s.modes = {{1e8f, 1.0f, -1e8f, 1.0f}};
  s.r = s.g = s.b = {1, 1, 1, 1};
  EXPECT_EQ(ModeMeans(s.View(), true), std::vector<float>{0.25f});
  EXPECT_EQ(ModeMeans(s.View(), true, 8), std::vector<float>{0.25f});
}

TEST(Recompose, DisplayModes) {
  const Stack s = TwoModePicture({0.2, 0.6, 0.05}, {0.25f, 2.0f});
  const std::vector<float> base = s.Run({1, 1}, false, ShowEqualized);
  const std::vector<float> lum = s.Run({1, 1}, false, ShowLuminance);
  for (std::size_t p = 0; p < 3; ++p) {
    const float Y = static_cast<float>(
        std::max(0.0001, static_cast<double>(std::exp(s.modes[0][p] + s.modes[1][p])) - 0.1));
    EXPECT_EQ(base[4 * p], static_cast<float>(std::pow(static_cast<double>(s.r[p] * Y), kInv)));
    EXPECT_EQ(base[4 * p + 2], static_cast<float>(std::pow(static_cast<double>(s.b[p] * Y), kInv)));
    EXPECT_EQ(lum[4 * p], static_cast<float>(std::pow(static_cast<double>(Y), kInv)));
  }
  // Chrominance only: the ratios without gamma, whatever the coefficients and the policy.
  for (const auto& coefs : {std::vector<float>{1, 1}, std::vector<float>{-1, 3}}) {
    for (bool av : {false, true}) {
      const std::vector<float> chroma = s.Run(coefs, av, ShowChrominance);
      for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(chroma[4 * p], s.r[p]);
        EXPECT_EQ(chroma[4 * p + 1], s.g[p]);
        EXPECT_EQ(chroma[4 * p + 2], s.b[p]);
        EXPECT_EQ(chroma[4 * p + 3], 1.0f);
      }
    }
  }
}

TEST(Recompose, LuminanceNeverFallsBelowTheFloor) {
  // s at ln 0.1001 and below, pulled down by a negative coefficient, shows Y = 0.0001.
  Stack s;
  s.modes = {{std::log(0.1001f), -1.0f, 0.0f, -2.302585f}};
  s.r = s.g = s.b = {1, 1, 1, 1};
  const float floorOut = static_cast<float>(std::pow(static_cast<double>(0.0001f), kInv));
  const std::vector<float> down = s.Run({3}, false, ShowLuminance);
  for (std::size_t p : {0u, 1u, 3u}) EXPECT_EQ(down[4 * p], floorOut) << p;
  // Mode value 0: e^0 - 0.1 = 0.9 whatever the coefficient.
  EXPECT_EQ(down[8], static_cast<float>(std::pow(static_cast<double>(0.9f), kInv)));
}

TEST(Recompose, NoModesShowPointNineTimesTheRatios) {
  Stack s;
  s.r = {0.5f, 2.0f};
  s.g = {1.0f, 0.0f};
  s.b = {0.25f, 1.0f};
  const std::vector<float> pix = s.Run({}, true, ShowEqualized);
  for (std::size_t p = 0; p < 2; ++p)
    EXPECT_EQ(pix[4 * p], static_cast<float>(std::pow(static_cast<double>(s.r[p] * 0.9f), kInv)));
}

TEST(Recompose, AZeroRatioStaysBlackWhenTheLuminanceOverflowsUnderTheTraps) {
  // A coefficient typed far outside the slider range can push e^s to infinity; 0 * inf would be
  // an invalid operation, which the equalizer traps.
  Stack s;
  s.modes = {{1.0f, 1.0f}};
  s.r = {0.0f, 1.0f};
  s.g = {1.0f, 0.0f};
  s.b = {0.0f, 0.5f};
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  const std::vector<float> pix = s.Run({1000}, false, ShowEqualized, 2);
  EXPECT_EQ(pix[0], 0.0f);
  EXPECT_TRUE(std::isinf(pix[1]));
  EXPECT_EQ(pix[2], 0.0f);
  EXPECT_EQ(pix[5], 0.0f);
  EXPECT_TRUE(std::isinf(pix[4]));
}

TEST(Recompose, ThreadsGiveTheSequentialResultBitForBit) {
  Stack s;
  const std::size_t n = 10007;
  std::mt19937 gen(1);  // the C library's rand() is left alone
  std::uniform_real_distribution<float> value(-0.6f, 0.4f);
  s.modes.assign(6, std::vector<float>(n));
  for (auto& m : s.modes)
    for (auto& v : m) v = value(gen);
  for (std::size_t p = 0; p < n; ++p) {
    s.r.push_back(0.5f + static_cast<float>(p % 7) / 5);
    s.g.push_back(1.0f);
    s.b.push_back(static_cast<float>(p % 3) / 2);
  }
  const std::vector<float> coefs = {1, -1, 2.5f, 0, 0.3f, 3};
  for (int show : {0, 1, 2})
    for (bool av : {false, true}) {
      const std::vector<float> one = s.Run(coefs, av, show, 1);
      for (unsigned t : {2u, 3u, 7u, 16u}) {
        const std::vector<float> many = s.Run(coefs, av, show, t);
        EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(float)), 0)
            << "show " << show << " av " << av << " threads " << t;
      }
    }
}

}  // namespace
