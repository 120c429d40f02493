// The decomposer's solver (coordinate matrix, compressed-row ILU(0), CG) gives
// the same bytes with 1, 2, 3 and 8 threads: iterate, final residual,
// iteration count and result, on envelope systems of a real photo, with its
// minima as constraints and with random constraints, stopped by the iteration
// limit and by convergence; and on entries stored out of row order.
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CG.h"
#include "CompRow_Mat_double.h"
#include "Coord_Mat_double.h"
#include "ILUPreconditioner_double.h"
#include "envelope_system.h"
#include "SparseTestSupport.h"

namespace {

struct Outcome {
  int result = 0;
  int iterations = 0;
  double residual = 0;
  std::vector<double> x;
};

// Solves from x = 0 with `threads` threads.
Outcome Solve(const EnvelopeSystem& s, int threads, int maxIter, double tol) {
  std::vector<int> r = s.r, c = s.c;
  std::vector<double> v = s.v;
  const int n = static_cast<int>(s.b.size());
  const Coord_Mat_double A(n, n, static_cast<int>(v.size()), v.data(), r.data(), c.data(), 0);
  const CompRow_ILUPreconditioner_double M{CompRow_Mat_double(A)};
  const MV_Vector_double b(const_cast<double*>(s.b.data()), n);
  MV_Vector_double x(n, 0.0);
  const int before = omp_get_max_threads();
  omp_set_num_threads(threads);
  Outcome o;
  o.iterations = maxIter;
  o.residual = tol;
  o.result = CG(A, x, b, M, o.iterations, o.residual);
  omp_set_num_threads(before);
  o.x.assign(&x(0), &x(0) + n);
  return o;
}

// The photo's system with every pixel also constrained with probability 0.3,
// as the fitting does when a picture has few extrema: the pixel's row keeps
// only its diagonal and its right-hand side becomes the pixel's value, the
// diagonal entry of the system being the row's last.
EnvelopeSystem WithRandomConstraints(const EnvelopeSystem& s, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int n = static_cast<int>(s.b.size());
  std::vector<char> held(n);
  for (int i = 0; i < n; i++) held[i] = u(gen) < 0.3;
  EnvelopeSystem t = s;
  t.r.clear();
  t.c.clear();
  t.v.clear();
  for (std::size_t e = 0; e < s.v.size(); e++) {
    const int i = s.r[e];
    if (held[i] && s.c[e] != i) continue;
    t.r.push_back(i);
    t.c.push_back(s.c[e]);
    t.v.push_back(s.v[e]);
  }
  // The value the constraint holds: the photo's log luminance is not kept by
  // the builder, so a smooth field stands in for it.
  for (int i = 0; i < n; i++)
    if (held[i]) t.b[i] = -1.0 + 0.25 * (i % 97) / 97.0;
  return t;
}

// The same entries stored in a shuffled order (products then add every row's
// terms in that order, so the rows must not be split across threads).
EnvelopeSystem Shuffled(const EnvelopeSystem& s, unsigned seed) {
  std::vector<std::size_t> order(s.v.size());
  for (std::size_t e = 0; e < order.size(); e++) order[e] = e;
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  EnvelopeSystem t = s;
  for (std::size_t e = 0; e < order.size(); e++) {
    t.r[e] = s.r[order[e]];
    t.c[e] = s.c[order[e]];
    t.v[e] = s.v[order[e]];
  }
  return t;
}

struct Case {
  const char* name;
  std::function<EnvelopeSystem()> system;
  int maxIter;
  double tol;
  int expectedResult;  // 0: stops by convergence, 1: at the iteration limit
};

TEST(ParallelSolveTest, EveryThreadCountGivesTheBytesOfOneThread) {
  const EnvelopeSystem rose = BuildEnvelopeSystem("rose:", 48);
  const EnvelopeSystem logo = BuildEnvelopeSystem("logo:", 40);
  ASSERT_GT(rose.constrained, 0);
  const Case cases[] = {
      {"rose: minima, iteration limit", [&] { return rose; }, 40, 1e-12, 1},
      {"rose: minima, converges", [&] { return rose; }, 195, 1e-6, 0},
      {"rose: random constraints, iteration limit", [&] { return WithRandomConstraints(rose, 7); },
       10, 1e-12, 1},
      {"rose: random constraints, converges", [&] { return WithRandomConstraints(rose, 8); }, 195,
       1e-6, 0},
      {"logo: minima, 3 iterations", [&] { return logo; }, 3, 1e-6, 1},
      {"logo: minima, 1 iteration", [&] { return logo; }, 1, 1e-6, 1},
      {"logo: entries out of row order", [&] { return Shuffled(logo, 3); }, 195, 1e-6, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const EnvelopeSystem s = k.system();
    const Outcome one = Solve(s, 1, k.maxIter, k.tol);
    EXPECT_EQ(one.result, k.expectedResult);
    if (k.expectedResult == 0) {
      EXPECT_GT(one.iterations, 3);
    }
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const Outcome many = Solve(s, threads, k.maxIter, k.tol);
      EXPECT_EQ(many.result, one.result);
      EXPECT_EQ(many.iterations, one.iterations);
      EXPECT_EQ(std::memcmp(&many.residual, &one.residual, sizeof(double)), 0);
      ASSERT_EQ(many.x.size(), one.x.size());
      EXPECT_EQ(std::memcmp(many.x.data(), one.x.data(), one.x.size() * sizeof(double)), 0);
    }
  }
}

}  // namespace
