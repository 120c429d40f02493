// The compressed-row ILU(0) factors built on 2, 3 and 8 threads are the bytes of the
// one-thread factors (values, column indices and row pointers of L and U), on the envelope
// systems of real pictures and on random irregular patterns; and a matrix that cannot be
// factored ends the process as on one thread: the zero pivot of the same row reported, or the
// same trap, even when later rows fail too.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CompRow_Mat_double.h"
#include "FpTraps.h"
#include "ILUPreconditioner_double.h"
#include "SparseTestSupport.h"
#include "envelope_system.h"
#include "team_waits.h"

namespace {

using sparse_test::Triplets;

Triplets FromSystem(const EnvelopeSystem& s) {
  Triplets t;
  t.rows = t.cols = s.rows * s.cols;
  t.r = s.r;
  t.c = s.c;
  t.v = s.v;
  return t;
}

// Rows of up to 8 entries beside the diagonal, below and above it, near ones and far ones,
// stored in a random order with the diagonal anywhere among them; every seventh row holds only
// its diagonal. The diagonal outweighs the rest of its row.
Triplets RandomPattern(unsigned seed, int n) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> v(-1.0, 1.0);
  Triplets t;
  t.rows = t.cols = n;
  for (int i = 0; i < n; i++) {
    std::vector<int> cols = {i};
    const int count = i % 7 == 3 ? 0 : static_cast<int>(gen() % 9);
    for (int e = 0; e < count; e++) {
      const int far = static_cast<int>(gen() % n);
      const int near = std::min(n - 1, std::max(0, i + static_cast<int>(gen() % 161) - 80));
      const int j = e % 3 == 0 ? far : near;
      if (std::find(cols.begin(), cols.end(), j) == cols.end()) cols.push_back(j);
    }
    std::shuffle(cols.begin(), cols.end(), gen);
    for (int j : cols) t.Add(i, j, j == i ? 2.0 + v(gen) * 0.5 : v(gen) / 8);
  }
  return t;
}

// The factors of t's matrix built with `threads` threads.
struct Factors {
  std::vector<double> lVal, uVal;
  std::vector<int> lCol, lPtr, uCol, uPtr;
};

template <class T, class V>
std::vector<T> Copy(const V& x) {
  std::vector<T> v(x.size());
  for (int k = 0; k < x.size(); k++) v[k] = x(k);
  return v;
}

Factors Factor(const Triplets& t, int threads) {
  const CompRow_Mat_double A = sparse_test::MakeRows(t);
  const CompRow_ILUPreconditioner_double M(A, ThreadCount(threads));
  Factors f;
  f.lVal = Copy<double>(M.l_val());
  f.uVal = Copy<double>(M.u_val());
  f.lCol = Copy<int>(M.l_colind());
  f.lPtr = Copy<int>(M.l_rowptr());
  f.uCol = Copy<int>(M.u_colind());
  f.uPtr = Copy<int>(M.u_rowptr());
  return f;
}

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(ParallelIluTest, EveryThreadCountGivesTheFactorsOfOneThread) {
  struct Case {
    const char* name;
    std::function<Triplets()> matrix;
  };
  const Case cases[] = {
      {"logo: at 128 x 128", [] { return FromSystem(BuildEnvelopeSystem("logo:", 128)); }},
      {"rose: at 160 x 160", [] { return FromSystem(BuildEnvelopeSystem("rose:", 160)); }},
      {"random pattern", [] { return RandomPattern(3, 20000); }},
      {"random pattern, another seed", [] { return RandomPattern(4, 17000); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Triplets t = k.matrix();
    // The factorisation gives each thread at least 2048 rows.
    ASSERT_GE(t.rows, 8 * 2048);
    const Factors one = Factor(t, 1);
    ASSERT_EQ(one.lPtr.size(), static_cast<std::size_t>(t.rows) + 1);
    // A team with one thread slow too: its rows go to the others.
    struct Team {
      int threads, slow;
    } teams[] = {{2, -1}, {3, -1}, {8, -1}, {8, 3}};
    for (const Team& team : teams) {
      SCOPED_TRACE(std::to_string(team.threads) + " threads" +
                   (team.slow >= 0 ? ", one slow" : ""));
      sparse_detail::slowThreadForTesting.microseconds = 20;
      sparse_detail::slowThreadForTesting.thread = team.slow;
      const Factors many = Factor(t, team.threads);
      sparse_detail::slowThreadForTesting.thread = -1;
      EXPECT_TRUE(SameBytes(many.lPtr, one.lPtr));
      EXPECT_TRUE(SameBytes(many.lCol, one.lCol));
      EXPECT_TRUE(SameBytes(many.lVal, one.lVal));
      EXPECT_TRUE(SameBytes(many.uPtr, one.uPtr));
      EXPECT_TRUE(SameBytes(many.uCol, one.uCol));
      EXPECT_TRUE(SameBytes(many.uVal, one.uVal));
    }
  }
}

// t with row i replaced by the given entries.
void ReplaceRow(Triplets& t, int i, const std::vector<std::pair<int, double>>& entries) {
  Triplets kept;
  kept.rows = t.rows;
  kept.cols = t.cols;
  for (int e = 0; e < t.nz(); e++)
    if (t.r[e] != i) kept.Add(t.r[e], t.c[e], t.v[e]);
  for (const auto& entry : entries) kept.Add(i, entry.first, entry.second);
  t = kept;
}

// Row i's pivot becomes exactly 0 in the elimination (6 - 4 / 2 * 3), and the rows after it
// that read it (its stencil neighbours) would divide by it.
void ZeroPivotByElimination(Triplets& t, int i) {
  ReplaceRow(t, i - 1, {{i - 1, 2.0}, {i, 3.0}});
  ReplaceRow(t, i, {{i - 1, 4.0}, {i, 6.0}});
}

// Row i's pivot is a stored zero.
void ZeroDiagonal(Triplets& t, int i) { ReplaceRow(t, i, {{i, 0.0}}); }

// Row i's elimination multiplies an infinite multiplier (1e300 / 1e-300) by a stored zero: an
// invalid operation.
void InvalidOperation(Triplets& t, int i) {
  ReplaceRow(t, i - 1, {{i - 1, 1e-300}, {i, 0.0}});
  ReplaceRow(t, i, {{i - 1, 1e300}, {i, 1.0}});
}

TEST(ParallelIluDeathTest, EveryThreadCountReportsTheFailureOfOneThread) {
  // The children start afresh: a fork would inherit no OpenMP threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void(Triplets&)> spoil;
    const char* message;  // null: the invalid operation traps
  };
  const int n = 128 * 128;
  const Case cases[] = {
      {"zero pivot in row 0, more later",
       [&](Triplets& t) {
         ZeroDiagonal(t, 0);
         ZeroPivotByElimination(t, 9000);
         ZeroDiagonal(t, n - 1);
       },
       "Error in ILU -- zero pivot in row 0.\n"},
      {"zero pivot by elimination, later stored zeros",
       [&](Triplets& t) {
         ZeroPivotByElimination(t, 6000);
         ZeroDiagonal(t, 6001);
         ZeroDiagonal(t, 15000);
       },
       "Error in ILU -- zero pivot in row 6000.\n"},
      {"zero pivot in the last row only", [&](Triplets& t) { ZeroPivotByElimination(t, n - 1); },
       "Error in ILU -- zero pivot in row 16383.\n"},
      {"zero pivot, then an invalid operation",
       [&](Triplets& t) {
         ZeroPivotByElimination(t, 3000);
         InvalidOperation(t, 12000);
       },
       "Error in ILU -- zero pivot in row 3000.\n"},
      {"invalid operation, then a zero pivot",
       [&](Triplets& t) {
         InvalidOperation(t, 3000);
         ZeroDiagonal(t, 12000);
       },
       nullptr},
  };
  const Triplets logo = FromSystem(BuildEnvelopeSystem("logo:", 128));
  ASSERT_EQ(logo.rows, n);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Triplets t = logo;
    k.spoil(t);
    const CompRow_Mat_double A = sparse_test::MakeRows(t);
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      auto factor = [&] {
        KeepOnly(Stream::Err);
        EnableFpTraps();
        const CompRow_ILUPreconditioner_double M(A, ThreadCount(threads));
      };
      if (k.message) {
        EXPECT_EXIT(factor(), ::testing::ExitedWithCode(1), sparse_test::Exactly(k.message));
      } else {
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer catches the trap's signal and reports it.
        EXPECT_EXIT(factor(), ::testing::ExitedWithCode(1), "AddressSanitizer: FPE");
#else
        EXPECT_EXIT(factor(), ::testing::KilledBySignal(SIGFPE), sparse_test::Exactly(""));
#endif
      }
    }
  }
}

}  // namespace
