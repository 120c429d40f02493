// Strip-wise fast recomposition. Every stage is a plain loop over a strip of pixels with no
// branches but selects, so that the compiler turns it into SIMD code without any host-specific
// flag; all arithmetic is ordinary single precision, hence the same bits on every machine.
#include "FastRecompose.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <thread>

#include "SoftClip.h"
#include "ThreadSplit.h"

namespace {

constexpr int kStrip = 512;

inline float BitsToFloat(std::int32_t i) {
  float f;
  std::memcpy(&f, &i, sizeof f);
  return f;
}

inline std::int32_t FloatToBits(float f) {
  std::int32_t i;
  std::memcpy(&i, &f, sizeof i);
  return i;
}

// a when c holds, else b, chosen by bit masks. A plain ?: on floats followed by more arithmetic
// is compiled as a branch (the compiler may not run a trapping operation on the path not
// taken), which stops the loop from being vectorised.
inline float Select(bool c, float a, float b) {
  const std::int32_t m = -static_cast<std::int32_t>(c);
  return BitsToFloat((FloatToBits(a) & m) | (FloatToBits(b) & ~m));
}

// 2^x = 2^i * 2^f with i = floor(x), f in [0, 1); 2^f = sqrt(2) * e^u with u = (f - 1/2) ln 2,
// |u| <= 0.347, by its Taylor polynomial of degree 4 (relative error below 7e-5; the shown
// frame needs no more than 1e-3).
inline float Exp2Inline(float x) {
  x = Select(x < -126.0f, -126.0f, x);
  x = Select(x > 126.0f, 126.0f, x);
  std::int32_t i = static_cast<std::int32_t>(x);  // towards zero; in range after the clamp
  float fi = static_cast<float>(i);
  const bool down = fi > x;
  i -= down ? 1 : 0;
  fi = Select(down, fi - 1.0f, fi);
  const float u = (x - fi - 0.5f) * 0.693147181f;
  float p = 1.0f / 24.0f;
  p = p * u + 1.0f / 6.0f;
  p = p * u + 0.5f;
  p = p * u + 1.0f;
  p = p * u + 1.0f;
  return p * 1.41421356f * BitsToFloat((i + 127) << 23);
}

// log2 x = e + log2 m with m in [sqrt(2)/2, sqrt(2)), split off by integer arithmetic on the
// bits (no select, so the loop vectorises); log2 m = 2/ln 2 * atanh(t) with
// t = (m - 1) / (m + 1), |t| <= 0.172, by its series to t^3 (error below 1e-4).
inline float Log2Inline(float x) {
  const std::int32_t bits = FloatToBits(x);
  const std::int32_t e = (bits - 0x3f3504f3) >> 23;  // 0x3f3504f3: the bits of sqrt(2)/2
  const float m = BitsToFloat(bits - e * (1 << 23));
  const float t = (m - 1.0f) / (m + 1.0f);
  const float t2 = t * t;
  float p = 1.0f / 3.0f;
  p = p * t2 + 1.0f;
  return static_cast<float>(e) + t * p * 2.88539008f;
}

// Below 1e-30 the exact power (exponent 1/2.2) is far below any displayed level; the cut also
// keeps zeros and subnormals out of the logarithm.
inline float PowInline(float x, float y) {
  const float r = Exp2Inline(y * Log2Inline(x));
  return Select(x < 1e-30f, 0.0f, r);
}

// s[i] += mu + (m[i] - mu) * c. Kept out of line: merged into the loop over the modes, the
// compiler interleaves two modes and leaves the result unvectorised.
__attribute__((noinline)) void AddMode(float* __restrict s, const float* __restrict m, float mu,
                                       float c, int n) {
  for (int i = 0; i < n; ++i) s[i] += mu + (m[i] - mu) * c;
}

struct Job {
  const PlaneSet& planes;
  const std::vector<float>& c;
  const std::vector<float>& mu;
  float invGamma;
  int showWhat;
};

// The three channels of one strip, one plane each (alpha is 1 everywhere).
struct StripOut {
  float ch[3][kStrip];
};

// One strip of n <= kStrip pixels starting at plane index p.
void Strip(const Job& job, std::size_t p, int n, StripOut& out) {
  const PlaneSet& pl = job.planes;
  const float* X[3] = {pl.ratios[0] + p, pl.ratios[1] + p, pl.ratios[2] + p};
  if (job.showWhat == 2) {
    for (int c = 0; c < 3; ++c) std::copy_n(X[c], n, out.ch[c]);
    return;
  }
  float s[kStrip];
  for (int i = 0; i < n; ++i) s[i] = 0.0f;
  // Modes in ascending order and the same expression as Recompose: s is bit for bit its s.
  for (std::size_t k = 0; k < pl.modes.size(); ++k)
    AddMode(s, pl.modes[k] + p, job.mu[k], job.c[k], n);
  float* Y = s;  // s is not needed once Y is known
  for (int i = 0; i < n; ++i) {
    const float e = Exp2Inline(s[i] * 1.44269504f) - 0.1f;
    Y[i] = Select(e > 0.0001f, e, 0.0001f);
  }
  const float g = job.invGamma;
  if (job.showWhat == 1) {
    for (int i = 0; i < n; ++i) out.ch[0][i] = PowInline(Y[i], g);
    std::copy_n(out.ch[0], n, out.ch[1]);
    std::copy_n(out.ch[0], n, out.ch[2]);
    return;
  }
  if (pl.ratioPowers[0] != nullptr) {
    float* Yg = Y;
    for (int i = 0; i < n; ++i) Yg[i] = PowInline(Y[i], g);
    for (int c = 0; c < 3; ++c) {
      const float* __restrict xg = pl.ratioPowers[c] + p;
      float* __restrict v = out.ch[c];
      for (int i = 0; i < n; ++i) v[i] = xg[i] * Yg[i];
    }
    return;
  }
  for (int c = 0; c < 3; ++c) {
    const float* __restrict x = X[c];
    float* __restrict v = out.ch[c];
    for (int i = 0; i < n; ++i) v[i] = PowInline(x[i] * Y[i], g);
  }
}

inline std::uint32_t Byte(float v) {
  v = Select(v < 0.0f, 0.0f, v);
  v = Select(v > 1.0f, 1.0f, v);
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 255.0f + 0.5f));
}

template <typename Sink>
void Run(const PlaneSet& planes, const FastRecomposeSettings& set, const PixelRect& rect,
         unsigned threads, Sink sink) {
  if (rect.Count() == 0) return;
  std::vector<float> c(planes.modes.size(), 0.0f);
  std::vector<float> mu(planes.modes.size(), 0.0f);
  std::copy_n(set.coefs.begin(), std::min(set.coefs.size(), c.size()), c.begin());
  std::copy_n(set.means.begin(), std::min(set.means.size(), mu.size()), mu.begin());
  const Job job{planes, c, mu, static_cast<float>(1.0 / static_cast<double>(set.gamma)),
                set.showWhat};
  const int width = rect.Width();
  BandsOnThreads(rect.Height(), threads, [&](int r0, int r1) {
    StripOut strip;
    for (int r = r0; r < r1; ++r) {
      const std::size_t row = static_cast<std::size_t>(rect.y0 + r) * planes.w;
      for (int x = 0; x < width; x += kStrip) {
        const int n = std::min(kStrip, width - x);
        Strip(job, row + rect.x0 + x, n, strip);
        sink(static_cast<std::size_t>(r) * width + x, n, strip);
      }
    }
  });
}

}  // namespace

void FastRecompose(const PlaneSet& planes, const FastRecomposeSettings& set, const PixelRect& rect,
                   float* rgba, unsigned threads) {
  Run(planes, set, rect, threads, [rgba](std::size_t at, int n, const StripOut& strip) {
    float* out = rgba + 4 * at;
    for (int i = 0; i < n; ++i) {
      out[4 * i] = strip.ch[0][i];
      out[4 * i + 1] = strip.ch[1][i];
      out[4 * i + 2] = strip.ch[2][i];
      out[4 * i + 3] = 1.0f;
    }
  });
}

void FastRecomposeBytes(const PlaneSet& planes, const FastRecomposeSettings& set,
                        const PixelRect& rect, std::uint8_t* rgba, unsigned threads) {
  if (set.softClip) {
    Run(planes, set, rect, threads, [rgba](std::size_t at, int n, const StripOut& strip) {
      std::uint8_t* out = rgba + 4 * at;
      for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) out[4 * i + c] = Byte(SoftClip(strip.ch[c][i]));
        out[4 * i + 3] = 255;
      }
    });
    return;
  }
  Run(planes, set, rect, threads, [rgba](std::size_t at, int n, const StripOut& strip) {
    // Four bytes per pixel packed into one word: R, G, B, A in memory order on the
    // little-endian machines the equalizer runs on.
    std::uint32_t px[kStrip];
    for (int i = 0; i < n; ++i)
      px[i] = Byte(strip.ch[0][i]) | Byte(strip.ch[1][i]) << 8 | Byte(strip.ch[2][i]) << 16 |
              0xff000000u;
    std::memcpy(rgba + 4 * at, px, 4 * static_cast<std::size_t>(n));
  });
}

unsigned FrameThreads(std::size_t pixels) {
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = std::max(1, CPU_COUNT(&set));
  const std::size_t wanted = std::max<std::size_t>(1, pixels / 65536);
  return static_cast<unsigned>(std::min<std::size_t>({wanted, cores, 16}));
}

float FastExp2(float x) { return Exp2Inline(x); }
float FastLog2(float x) { return Log2Inline(x); }
float FastPow(float x, float y) { return PowInline(x, y); }
