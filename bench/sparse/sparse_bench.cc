// Sparse library against Eigen 3 on envelope systems of a real picture
// ("wizard:", scaled to 512 x 512 and 1024 x 1024), and against the read-once
// bounds: the time to read once every array an operation must read.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <Eigen/Sparse>
#include <Eigen/SparseCore>
#include <cstdint>
#include <map>
#include <memory>
#include <random>

#include "CG.h"
#include "CompRow_Mat_double.h"
#include "Coord_Mat_double.h"
#include "ILUPreconditioner_double.h"
#include "envelope_system.h"
#include "spblas.h"

namespace {

// Times matrix-vector products, ILU factoring, triangular solves and whole CG runs of two sparse
// libraries on the same linear systems, next to loops that only read the arrays involved. Each
// benchmark asks Get for the Problem of its size before its timing loop, so building the system is
// never timed, and then shares it with the others without changing it. The Eigen matrices are
// copied from the other library's rows and factors, so both sides work on equal numbers. Describe
// runs after the loop and attaches the size of the system to the result.
const char* kPicture = "wizard:";
typedef Eigen::SparseMatrix<double, Eigen::RowMajor> EigenRows;

// The entries of row i are those from ptr(i) up to but not including ptr(i + 1), so ptr needs n +
// 1 elements. With ptr = 0, 2, 3, row 0 takes entries 0 and 1, and row 1 takes entry 2.
EigenRows ToEigen(int n, const MV_Vector_double& val, const MV_Vector_int& ptr,
                  const MV_Vector_int& ind) {
  std::vector<Eigen::Triplet<double>> t;
  t.reserve(val.size());
  for (int i = 0; i < n; i++)
    for (int p = ptr(i); p < ptr(i + 1); p++) t.emplace_back(i, ind(p), val(p));
  EigenRows m(n, n);
  // Eigen sorts the columns within each row here and adds up entries that share a position, so the
  // source rows may hold their columns in any order.
  m.setFromTriplets(t.begin(), t.end());
  m.makeCompressed();
  return m;
}

struct Problem {
  EnvelopeSystem sys;
  int n = 0;
  std::unique_ptr<Coord_Mat_double> A;
  std::unique_ptr<CompRow_Mat_double> R;
  std::unique_ptr<CompRow_ILUPreconditioner_double> M;
  EigenRows E, EL, EU;
  MV_Vector_double x, b;
  Eigen::VectorXd ex, eb;

  // The order of the steps matters: R is made from A, M from R, and the Eigen copies read R and M
  // through their accessors.
  explicit Problem(int size) : sys(BuildEnvelopeSystem(kPicture, size)) {
    n = sys.rows * sys.cols;
    A.reset(new Coord_Mat_double(n, n, static_cast<int>(sys.v.size()), sys.v.data(), sys.r.data(),
                                 sys.c.data(), 0));
    R.reset(new CompRow_Mat_double(*A));
    M.reset(new CompRow_ILUPreconditioner_double(*R));
    E = ToEigen(n, RowVal(), RowPtr(), ColInd());
    EL = ToEigen(n, M->l_val(), M->l_rowptr(), M->l_colind());
    EU = ToEigen(n, M->u_val(), M->u_rowptr(), M->u_colind());
    // The seed is fixed so that repeated runs multiply the same vector; x and ex receive the same
    // draw for each element.
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    x = MV_Vector_double(n);
    ex.resize(n);
    for (int i = 0; i < n; i++) ex(i) = x(i) = d(gen);
    b = MV_Vector_double(sys.b.data(), n);
    eb = Eigen::Map<const Eigen::VectorXd>(sys.b.data(), n);
  }
  MV_Vector_double RowVal() const {
    MV_Vector_double v(R->NumNonzeros());
    for (int k = 0; k < v.size(); k++) v(k) = R->val(k);
    return v;
  }
  // The extra last element closes the final row; without it ToEigen could not find where row n - 1
  // ends.
  MV_Vector_int RowPtr() const {
    MV_Vector_int p(n + 1);
    for (int i = 0; i <= n; i++) p(i) = R->row_ptr(i);
    return p;
  }
  MV_Vector_int ColInd() const {
    MV_Vector_int c(R->NumNonzeros());
    for (int k = 0; k < c.size(); k++) c(k) = R->col_ind(k);
    return c;
  }
};

// The first call for a size builds its Problem and later calls return the same one. The map owns
// it through a pointer, so the reference stays valid when another size is added. There is no lock:
// no benchmark here is registered with several benchmark threads.
Problem& Get(int size) {
  static std::map<int, std::unique_ptr<Problem>> cache;
  auto& p = cache[size];
  if (!p) p.reset(new Problem(size));
  return *p;
}

void Describe(benchmark::State& state, const Problem& p) {
  state.counters["n"] = p.n;
  state.counters["nnz"] = p.A->NumNonzeros();
  state.counters["minima"] = p.sys.constrained;
  state.SetLabel(p.sys.detector);
}

// --- read-once bounds -------------------------------------------------------

// Reads every 8-byte word of an array; XOR keeps the loop free to vectorise.
template <class T>
std::uint64_t Touch(const T* p, std::size_t count) {
  const std::size_t bytes = count * sizeof(T);
  const unsigned char* c = reinterpret_cast<const unsigned char*>(p);
  std::uint64_t acc = 0;
  std::size_t i = 0;
  // Twelve bytes give one word at i = 0; at i = 8 a second would end at 16, so the loop below
  // takes bytes 8 to 11 singly.
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t w;
    // Copying the word avoids the aliasing and alignment rules that a cast to a 64-bit pointer
    // would break.
    __builtin_memcpy(&w, c + i, 8);
    acc ^= w;
  }
  for (; i < bytes; i++) acc ^= c[i];
  // The caller has to use this result, or the compiler may drop the reads altogether.
  return acc;
}

// Needs a vector with at least one element, stored without gaps, since it takes the address of
// element 0.
template <class V>
std::uint64_t TouchVec(const V& v) {
  return Touch(&v(0), v.size());
}

void BM_ReadOnce_CoordArrays(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  const Coord_Mat_double& A = *p.A;
  const int nz = A.NumNonzeros();
  for (auto _ : state) {
    std::uint64_t acc = Touch(&A.val(0), nz) ^ Touch(&A.row_ind(0), nz) ^ Touch(&A.col_ind(0), nz);
    benchmark::DoNotOptimize(acc);
  }
  // Each nonzero costs 16 bytes: an 8-byte value and two 4-byte indices.
  state.SetBytesProcessed(state.iterations() * (16.0 * nz));
  Describe(state, p);
}

// Everything one CG iteration reads: the coordinate matrix, both factors, and
// the vectors r, z, p, q, x.
void BM_ReadOnce_CGIteration(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  const Coord_Mat_double& A = *p.A;
  const CompRow_ILUPreconditioner_double& M = *p.M;
  const int nz = A.NumNonzeros();
  MV_Vector_double r(p.n, 1.0), z(p.n, 2.0), pp(p.n, 3.0), q(p.n, 4.0), x(p.n, 5.0);
  double bytes = 16.0 * nz;
  for (auto _ : state) {
    std::uint64_t acc = Touch(&A.val(0), nz) ^ Touch(&A.row_ind(0), nz) ^ Touch(&A.col_ind(0), nz);
    acc ^= TouchVec(M.l_val()) ^ TouchVec(M.l_colind()) ^ TouchVec(M.l_rowptr());
    acc ^= TouchVec(M.u_val()) ^ TouchVec(M.u_colind()) ^ TouchVec(M.u_rowptr());
    acc ^= TouchVec(r) ^ TouchVec(z) ^ TouchVec(pp) ^ TouchVec(q) ^ TouchVec(x);
    benchmark::DoNotOptimize(acc);
  }
  // A factor entry is an 8-byte value and a 4-byte column; the two row pointer arrays take 4 bytes
  // an element, and the five vectors 8 bytes each. For n = 262144 the vectors alone come to
  // 10485760 bytes.
  bytes += 12.0 * (M.l_val().size() + M.u_val().size()) + 8.0 * (p.n + 1) + 40.0 * p.n;
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["bytes"] = bytes;
  Describe(state, p);
}

// --- products ---------------------------------------------------------------

void BM_CoordProduct(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  for (auto _ : state) {
    // The result is created in every pass, so its allocation and release are part of the time,
    // unlike in BM_CoordKernel.
    MV_Vector_double y = *p.A * p.x;
    benchmark::DoNotOptimize(&y(0));
  }
  Describe(state, p);
}

// The kernel alone, into a preallocated result (no allocation, no zero fill).
void BM_CoordKernel(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  const Coord_Mat_double& A = *p.A;
  MV_Vector_double y(p.n, 0.0);
  const int descra[3] = {0, 0, 0};
  for (auto _ : state) {
    dcoomm_(0, p.n, 1, p.n, 1.0, descra, &A.val(0), &A.row_ind(0), &A.col_ind(0), A.NumNonzeros(),
            &p.x(0) + 1, p.n, 1.0, &y(0) + 1, p.n, nullptr, p.n);
    benchmark::DoNotOptimize(&y(0));
  }
  Describe(state, p);
}

void BM_CompRowProduct(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  for (auto _ : state) {
    MV_Vector_double y = *p.R * p.x;
    benchmark::DoNotOptimize(&y(0));
  }
  Describe(state, p);
}

// The kernel alone, into a preallocated result.
void BM_CompRowKernel(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  const CompRow_Mat_double& R = *p.R;
  MV_Vector_double y(p.n, 0.0);
  const int descra[3] = {0, 0, 0};
  for (auto _ : state) {
    dcsrmm_(0, p.n, 1, p.n, 1.0, descra, &R.val(0), &R.col_ind(0), &R.row_ptr(0), &p.x(0) + 1, p.n,
            0.0, &y(0), p.n, nullptr, p.n);
    benchmark::DoNotOptimize(&y(0));
  }
  Describe(state, p);
}

// Creates its result in every pass, as BM_CompRowProduct does. When built with OpenMP, Eigen may
// split a row-major product over threads.
void BM_Eigen_RowMajorProduct(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  for (auto _ : state) {
    Eigen::VectorXd y = p.E * p.ex;
    benchmark::DoNotOptimize(y.data());
  }
  Describe(state, p);
}

// --- ILU --------------------------------------------------------------------

void BM_IluBuild(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    // Factors anew in every pass and leaves the shared p.M alone; destroying the factors is timed
    // too.
    CompRow_ILUPreconditioner_double M(*p.R, ThreadCount(threads));
    benchmark::DoNotOptimize(&M);
  }
  state.counters["threads"] = threads;
  Describe(state, p);
}

// Eigen has no ILU(0); its incomplete LU with thresholding, with no dropping by
// value and room for as many entries per row as A has, is the nearest peer.
void BM_Eigen_IncompleteLUT_Build(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  for (auto _ : state) {
    Eigen::IncompleteLUT<double> ilut;
    // Both settings must come before compute, which uses them while factoring.
    ilut.setDroptol(0.0);
    ilut.setFillfactor(1);
    ilut.compute(p.E);
    benchmark::DoNotOptimize(&ilut);
  }
  Describe(state, p);
}

void BM_IluSolve(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  for (auto _ : state) {
    MV_Vector_double y = p.M->solve(p.x);
    benchmark::DoNotOptimize(&y(0));
  }
  Describe(state, p);
}

// Overwrites y with the solution of L U s = y, so L must go first. UnitLower takes the diagonal of
// L as 1 without reading it, while U must store its own. With L = (1 0; 0.5 1), U = (2 1; 0 4) and
// y = (2, 5), the first solve gives (2, 4) and the second (0.5, 1).
void EigenIluSolve(const Problem& p, Eigen::VectorXd& y) {
  p.EL.triangularView<Eigen::UnitLower>().solveInPlace(y);
  p.EU.triangularView<Eigen::Upper>().solveInPlace(y);
}

void BM_Eigen_TriangularSolves(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  for (auto _ : state) {
    // The solve works in place, so each pass needs a fresh copy; otherwise it would start from the
    // previous answer.
    Eigen::VectorXd y = p.ex;
    EigenIluSolve(p, y);
    benchmark::DoNotOptimize(y.data());
  }
  Describe(state, p);
}

// --- CG -----------------------------------------------------------------------

const int kIterations = 195;

// The decomposer's solve (compressed rows, ILU(0), 195 iterations) on range(1) threads; the
// bytes of the iterate are the same for every thread count.
void BM_CG(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  int iterations = 0;
  double reached = 0;
  for (auto _ : state) {
    // The start vector, limit and tolerance are set again in every pass. A kept x would start the
    // next solve from the last iterate, and CG reports back through maxIter and tol.
    MV_Vector_double x(p.n, 0.0);
    int maxIter = kIterations;
    double tol = 1e-6;
    const int result = CG(*p.R, x, p.b, *p.M, maxIter, tol, ThreadCount(threads));
    // Only a result of 0 makes maxIter the count; otherwise the full 195 iterations are assumed.
    iterations = result == 0 ? maxIter : kIterations;
    reached = tol;
    benchmark::DoNotOptimize(&x(0));
  }
  state.counters["threads"] = threads;
  state.counters["iterations"] = iterations;
  state.counters["resid"] = reached;
  // The rate is iterations per second, and the inversion turns it into seconds per iteration: 195
  // iterations in 10 passes over 3.9 s give 500 per second, hence 0.002 s.
  state.counters["seconds_per_iteration"] = benchmark::Counter(
      iterations * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Describe(state, p);
}

// The serial part of one CG iteration: the sums whose order is fixed, as the solver forms them
// on one thread (p.q, then r.r and r.z in one pass). Divided by the iteration time of BM_CG it is
// the fraction no thread count can shorten.
void BM_SerialReductions(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  const int n = p.n;
  std::vector<double> r(n), z(n), q(n), pv(n);
  // The values repeat with different periods and stay small: at k = 101, r is 0, z 0.024, q 0.027
  // and pv 0.048.
  for (int k = 0; k < n; k++) {
    r[k] = 1e-3 * (k % 101);
    z[k] = 2e-3 * (k % 89);
    q[k] = 1e-3 * (k % 37);
    pv[k] = 1e-3 * (k % 53);
  }
  for (auto _ : state) {
    double pq = 0.0, rr = 0.0, rz = 0.0;
    for (int k = 0; k < n; k++) pq += pv[k] * q[k];
    for (int k = 0; k < n; k++) {
      rr += r[k] * r[k];
      rz += r[k] * z[k];
    }
    benchmark::DoNotOptimize(pq);
    benchmark::DoNotOptimize(rr);
    benchmark::DoNotOptimize(rz);
  }
  // Four arrays of 8-byte values are read; r counts once because both of its sums share a pass.
  state.SetBytesProcessed(state.iterations() * 4 * 8 * static_cast<int64_t>(n));
  Describe(state, p);
}

// The same iteration written with Eigen: row-major product, triangular solves
// of the same factors, Eigen's dot products and norms.
void BM_Eigen_CG(benchmark::State& state) {
  Problem& p = Get(state.range(0));
  int iterations = 0;
  for (auto _ : state) {
    Eigen::VectorXd x = Eigen::VectorXd::Zero(p.n);
    Eigen::VectorXd r = p.eb - p.E * x, z(p.n), pp(p.n), q(p.n);
    double normb = p.eb.norm();
    if (normb == 0.0) normb = 1;
    double rho1 = 0;
    int i = 1;
    for (; i <= kIterations; i++) {
      z = r;
      EigenIluSolve(p, z);
      const double rho = r.dot(z);
      // The first direction is z itself, as there is no earlier rho to divide by. The later update
      // reads and writes the same element of pp, so it needs no temporary.
      if (i == 1)
        pp = z;
      else
        pp = z + (rho / rho1) * pp;
      // Without noalias Eigen would form the product in a temporary first; q does not appear on
      // the right, so writing directly is correct.
      q.noalias() = p.E * pp;
      const double alpha = rho / pp.dot(q);
      x += alpha * pp;
      r -= alpha * q;
      if (r.norm() / normb <= 1e-6) break;
      rho1 = rho;
    }
    // A break leaves i at the iteration that converged, but running out leaves it at 196, which is
    // cut to 195.
    iterations = i > kIterations ? kIterations : i;
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["iterations"] = iterations;
  state.counters["seconds_per_iteration"] = benchmark::Counter(
      iterations * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Describe(state, p);
}

#define SIZES ->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReadOnce_CoordArrays) SIZES;
BENCHMARK(BM_CoordProduct) SIZES;
BENCHMARK(BM_CoordKernel) SIZES;
BENCHMARK(BM_CompRowProduct) SIZES;
BENCHMARK(BM_CompRowKernel) SIZES;
BENCHMARK(BM_Eigen_RowMajorProduct) SIZES;
// The first list becomes range(0), the size, and the second range(1), the threads: eight runs in
// all. Rates use wall-clock time, because the main thread's CPU time would miss work done by the
// other threads.
BENCHMARK(BM_IluBuild)
    ->ArgsProduct({{512, 1024}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Eigen_IncompleteLUT_Build) SIZES;
BENCHMARK(BM_IluSolve) SIZES;
BENCHMARK(BM_Eigen_TriangularSolves) SIZES;
BENCHMARK(BM_ReadOnce_CGIteration) SIZES;
BENCHMARK(BM_CG)
    ->ArgsProduct({{512, 1024}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialReductions) SIZES;
BENCHMARK(BM_Eigen_CG) SIZES;

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
