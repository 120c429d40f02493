// The shown frame's recomposition: the fast evaluation against the exact Recompose (within one
// level of an 8-bit display), the reduced copies against plain block averages, and the preview
// frame against the recomposition of the reduced planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "FastRecompose.h"
#include "FpTraps.h"
#include "PreviewRecomposer.h"
#include "Recompose.h"
#include "ReducedCopies.h"
#include "ViewTransform.h"

namespace {

constexpr float kGamma = 2.2f;
constexpr double kLevel = 1.0 / 255.0;  // one level of an 8-bit display

// A w x h decomposition with M modes whose log luminance covers the floor of Y (s below
// ln 0.1001), ordinary values and overflow of e^s, and ratios with zeros.
struct Planes {
  int w, h;
  std::vector<std::vector<float>> modes;
  std::vector<float> ratios[3];
  PlaneSet Set() const {
    PlaneSet p;
    p.w = w;
    p.h = h;
    for (const auto& m : modes) p.modes.push_back(m.data());
    for (int c = 0; c < 3; ++c) p.ratios[c] = ratios[c].data();
    return p;
  }
  RecomposeInput Input() const {
    RecomposeInput in;
    for (const auto& m : modes) in.modes.push_back(m.data());
    for (int c = 0; c < 3; ++c) in.ratios[c] = ratios[c].data();
    in.n = static_cast<std::size_t>(w) * h;
    return in;
  }
};

Planes Make(int w, int h, int M, unsigned seed = 7) {
  Planes p{w, h, {}, {}};
  const std::size_t n = static_cast<std::size_t>(w) * h;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> fine(-0.6f, 0.6f), coarse(-3.0f, 1.0f), ratio(0.0f, 2.5f);
  for (int k = 0; k < M; ++k) {
    p.modes.emplace_back(n);
    for (auto& v : p.modes.back()) v = k + 1 == M ? coarse(gen) : fine(gen) / (k + 1);
  }
  for (auto& r : p.ratios) {
    r.resize(n);
    for (auto& v : r) v = ratio(gen);
    r[0] = 0.0f;
  }
  if (M > 0 && n > 3) {
    p.modes[0][1] = 40.0f;  // e^s overflows to infinity with a coefficient of 3
    p.modes[0][2] = -9.0f;  // far below the floor
  }
  return p;
}

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

struct Case {
  std::vector<float> coefs;
  bool av;
  int show;
};

const Case kCases[] = {
    {{1, 1, 1, 1}, false, ShowEqualized},     {{3, 1, 1, 1}, false, ShowEqualized},
    {{-1, 2.5f, 0, 1}, false, ShowEqualized}, {{-1, 2.5f, 0, 1}, true, ShowEqualized},
    {{0, 0, 0, 0}, true, ShowEqualized},      {{3, 3, 3, 3}, false, ShowLuminance},
    {{1, -1, 1, 0.5f}, true, ShowLuminance},  {{2, 2, 2, 2}, false, ShowChrominance},
};

FastRecomposeSettings Settings(const Case& c, const Planes& p) {
  FastRecomposeSettings s;
  s.coefs = c.coefs;
  s.means = ModeMeans(p.Input(), c.av);
  s.gamma = kGamma;
  s.showWhat = c.show;
  return s;
}

TEST(FastRecompose, WithinOneDisplayLevelOfTheExactRecomposition) {
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  const Planes p = Make(97, 61, 4);
  const std::size_t n = 97 * 61;
  for (const Case& c : kCases) {
    std::vector<float> exact(4 * n), fast(4 * n);
    Recompose(p.Input(), c.coefs, c.av, kGamma, c.show, exact.data());
    FastRecompose(p.Set(), Settings(c, p), PixelRect{0, 0, 97, 61}, fast.data());
    double worst = 0;
    for (std::size_t i = 0; i < 4 * n; ++i)
      worst = std::max(worst, double(std::fabs(Clamp01(exact[i]) - Clamp01(fast[i]))));
    // The stated bound is one level; the approximations stay far inside it.
    EXPECT_LT(worst, kLevel / 10) << "show " << c.show << " av " << c.av;
    if (c.show == ShowChrominance) {
      EXPECT_EQ(worst, 0.0);
    }
  }
}

TEST(FastRecompose, RatioPowersGiveTheSameFrameWithinTheBound) {
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  const Planes p = Make(64, 40, 3);
  const std::size_t n = 64 * 40;
  std::vector<float> powers[3];
  PlaneSet withPowers = p.Set();
  for (int c = 0; c < 3; ++c) {
    for (float x : p.ratios[c]) powers[c].push_back(float(std::pow(double(x), 1.0 / kGamma)));
    withPowers.ratioPowers[c] = powers[c].data();
  }
  const Case c{{2.5f, -1, 1}, false, ShowEqualized};
  std::vector<float> exact(4 * n), fast(4 * n);
  Recompose(p.Input(), c.coefs, false, kGamma, ShowEqualized, exact.data());
  FastRecompose(withPowers, Settings(c, p), PixelRect{0, 0, 64, 40}, fast.data());
  for (std::size_t i = 0; i < 4 * n; ++i)
    ASSERT_LT(std::fabs(Clamp01(exact[i]) - Clamp01(fast[i])), kLevel / 10) << i;
}

TEST(FastRecompose, BytesAreTheRoundedValuesAndRegionsAndThreadsChangeNothing) {
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  const Planes p = Make(300, 170, 4);
  const FastRecomposeSettings set = Settings(kCases[2], p);
  const PixelRect all{0, 0, 300, 170};
  std::vector<float> f(4 * all.Count());
  std::vector<std::uint8_t> one(4 * all.Count());
  FastRecompose(p.Set(), set, all, f.data());
  FastRecomposeBytes(p.Set(), set, all, one.data(), 1);
  for (std::size_t i = 0; i < f.size(); ++i)
    ASSERT_EQ(one[i], i % 4 == 3 ? 255 : std::lround(Clamp01(f[i]) * 255.0f)) << i;
  for (unsigned threads : {2u, 3u, 8u}) {
    std::vector<std::uint8_t> b(one.size());
    FastRecomposeBytes(p.Set(), set, all, b.data(), threads);
    EXPECT_EQ(b, one) << threads << " threads";
  }
  // A region is the same pixels as the whole frame holds there.
  const PixelRect r{37, 11, 290, 150};
  std::vector<std::uint8_t> part(4 * r.Count());
  FastRecomposeBytes(p.Set(), set, r, part.data(), 3);
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < 4 * r.Width(); ++x)
      ASSERT_EQ(part[4 * y * r.Width() + x], one[4 * (y + r.y0) * 300 + 4 * r.x0 + x]);
}

TEST(FastRecompose, TheApproximationsThemselves) {
  double worstExp = 0, worstLog = 0, worstPow = 0;
  for (float x = -30.0f; x < 30.0f; x += 0.00731f)
    worstExp = std::max(worstExp, std::fabs(FastExp2(x) / std::exp2(double(x)) - 1));
  for (float x = 1e-6f; x < 1e6f; x *= 1.0007f) {
    worstLog = std::max(worstLog, std::fabs(FastLog2(x) - std::log2(double(x))));
    worstPow =
        std::max(worstPow, std::fabs(FastPow(x, 1 / 2.2f) / std::pow(double(x), 1 / 2.2) - 1));
  }
  EXPECT_LT(worstExp, 7e-5);
  EXPECT_LT(worstLog, 1e-4);
  EXPECT_LT(worstPow, 1.5e-4);
  EXPECT_EQ(FastPow(0.0f, 1 / 2.2f), 0.0f);
  EXPECT_EQ(FastPow(1e-31f, 1 / 2.2f), 0.0f);
}

TEST(ReducedCopies, LevelsAreBlockAveragesDownToTheSmallestSide) {
  const Planes p = Make(1030, 600, 2);
  const ReducedCopies copies(p.Set(), kGamma, 3);
  // 1030 x 600, 515 x 300, 258 x 150, 129 x 75.
  ASSERT_EQ(copies.Levels(), 4);
  const int sizes[][2] = {{1030, 600}, {515, 300}, {258, 150}, {129, 75}};
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(copies.Level(l).w, sizes[l][0]);
    EXPECT_EQ(copies.Level(l).h, sizes[l][1]);
  }
  EXPECT_EQ(copies.Level(0).modes[0], p.modes[0].data());  // level 0 is not copied
  // Level 2 at (x, y): the mean of the 4 x 4 block from (4x, 4y); at the right edge the 4 x 2
  // that is left (1030 = 4 * 257 + 2).
  const auto blockMean = [&](const float* plane, int x, int y, int bw, int bh) {
    double s = 0;
    for (int j = 0; j < bh; ++j)
      for (int i = 0; i < bw; ++i) s += plane[(4 * y + j) * 1030 + 4 * x + i];
    return s / (bw * bh);
  };
  const PlaneSet& l2 = copies.Level(2);
  for (int y : {0, 7, 149})
    for (int x : {0, 100, 257}) {
      const int bw = x == 257 ? 2 : 4;
      const std::size_t at = static_cast<std::size_t>(y) * 258 + x;
      EXPECT_NEAR(l2.modes[1][at], blockMean(p.modes[1].data(), x, y, bw, 4), 1e-5);
      const double r = blockMean(p.ratios[2].data(), x, y, bw, 4);
      EXPECT_NEAR(l2.ratios[2][at], r, 1e-5);
      EXPECT_FLOAT_EQ(l2.ratioPowers[2][at], float(std::pow(double(l2.ratios[2][at]), 1 / 2.2)));
    }
  EXPECT_FLOAT_EQ(copies.Level(0).ratioPowers[1][77],
                  float(std::pow(double(p.ratios[1][77]), 1 / 2.2)));
  EXPECT_EQ(copies.Level(0).ratioPowers[0][0], 0.0f);  // a zero ratio
  // Per reduced level the modes, the ratios and their powers, each a quarter of the level
  // above; and level 0's powers.
  EXPECT_EQ(copies.Bytes(),
            sizeof(float) * ((515 * 300 + 258 * 150 + 129 * 75) * 8 + 1030 * 600 * 3));
}

TEST(PreviewRecomposer, TheFrameIsTheRecompositionOfTheReducedPlanesInView) {
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  const Planes p = Make(1000, 700, 3);
  const PreviewRecomposer preview(p.Set(), kGamma, 2);
  // The copy with at least the view's resolution, or the next smaller one when it is enlarged
  // by no more than 1.5.
  const std::pair<double, int> levels[] = {
      {4.0, 0}, {1.0, 0}, {0.8, 0},  {0.74, 1}, {0.5, 1},
      {0.4, 1}, {0.3, 2}, {0.25, 2}, {0.2, 2},  {0.001, preview.Copies().Levels() - 1}};
  for (const auto& [scale, level] : levels) EXPECT_EQ(preview.LevelFor(scale), level) << scale;

  for (bool av : {false, true}) {
    ViewTransform view;
    view.SetView(450, 300);
    view.SetPicture(1000, 700);  // fitted at 3/7: level 1, the whole picture
    const std::vector<float> coefs = {2.5f, 1, -0.5f};
    PreviewFrame frame;
    preview.Render(view, coefs, av, ShowEqualized, frame, 2);
    EXPECT_EQ(frame.level, 1);
    EXPECT_EQ(frame.factor, 2);
    EXPECT_EQ(frame.rect.x0, 0);
    EXPECT_EQ(frame.rect.x1, 500);
    EXPECT_EQ(frame.rect.y0, 0);
    EXPECT_EQ(frame.rect.y1, 350);
    // The plain computation on the level's planes, with the full picture's means.
    const PlaneSet& l1 = preview.Copies().Level(1);
    const std::vector<float> mu = ModeMeans(p.Input(), av);
    for (int y = 0; y < 350; y += 7)
      for (int x = 0; x < 500; x += 3) {
        const std::size_t at = static_cast<std::size_t>(y) * 500 + x;
        float s = 0;
        for (int k = 0; k < 3; ++k) s += mu[k] + (l1.modes[k][at] - mu[k]) * coefs[k];
        const double Y = std::max(0.0001, std::exp(double(s)) - 0.1);
        for (int c = 0; c < 3; ++c) {
          const double v = std::pow(double(l1.ratios[c][at]) * Y, 1 / 2.2);
          const double shown = frame.rgba[4 * at + c] / 255.0;
          ASSERT_LE(std::fabs(shown - std::min(1.0, v)), kLevel / 2 + kLevel / 10)
              << x << ", " << y << " channel " << c;
        }
      }
  }

  // Zoomed in to 2:1 about the centre: full resolution, only the part in view.
  ViewTransform view;
  view.SetView(450, 300);
  view.SetPicture(1000, 700);
  view.ZoomAbout(225, 150, 2.0 / view.Scale());
  ASSERT_DOUBLE_EQ(view.Scale(), 2.0);
  PreviewFrame frame;
  preview.Render(view, {1, 1, 1}, false, ShowLuminance, frame, 1);
  EXPECT_EQ(frame.level, 0);
  EXPECT_EQ(frame.rect.x0, 387);  // the view shows [387.5, 612.5) x [275, 425)
  EXPECT_EQ(frame.rect.Width(), 226);
  EXPECT_EQ(frame.rect.y0, 275);
  EXPECT_EQ(frame.rect.Height(), 150);
}

}  // namespace
