// hypre's two multigrid-preconditioned GMRES solvers on a dumped system, to relative residual
// 1e-9 from x0 = the constraint values. hypre runs with the floating-point traps off.
//
// Structured: the rows as a 9-point stencil on the picture grid (Struct interface), GMRES(30)
// preconditioned by one PFMG cycle tuned for these systems: weighted Jacobi (its red-black
// smoother fails on 9-point stencils), Galerkin coarse operators (the others stall), one sweep
// before and one after, no skipped relaxation.
// Algebraic: the compressed rows as they are (IJ interface), GMRES(30) preconditioned by one
// BoomerAMG cycle with hypre's default settings.
#include <HYPRE.h>
#include <HYPRE_krylov.h>
#include <HYPRE_parcsr_ls.h>
#include <HYPRE_struct_ls.h>
#include <mpi.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "FpTraps.h"
#include "solver_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Both solvers share these limits. GMRES drops its Krylov basis after 30 vectors and restarts from
// the current iterate, which bounds the memory the basis takes.
const int kRestart = 30;
const double kTolerance = 1e-9;
// Reaching this count is no failure here: hypre then raises HYPRE_ERROR_CONV, which Check lets
// pass, and the iterate is still returned with its residual.
const int kMaxIterations = 3000;

// hypre keeps one global error flag of bits that accumulates over calls. A lone convergence bit
// passes, also when a call after the solve returns it again; joined with any other bit it throws.
// The flag is cleared before the throw, or later hypre calls would report the same failure.
void Check(HYPRE_Int code, const char* call) {
  if (code != 0 && code != HYPRE_ERROR_CONV) {
    HYPRE_ClearAllErrors();
    throw std::runtime_error(std::string("hypre: ") + call + " failed with code " +
                             std::to_string(code));
  }
}

// Stencil entry k is the neighbour at column offset kOffsets[k][0], row offset kOffsets[k][1].
const HYPRE_Int kOffsets[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                  {1, 0}, {-1, 1},  {0, 1},  {1, 1}};

// Gives the position in kOffsets of a column and row offset, by linear search: (0, 0) gives 0, (1,
// 0) gives 5, and (2, 0) gives -1, which the caller must turn into an error.
int StencilEntry(int dc, int dr) {
  for (int k = 0; k < 9; k++)
    if (kOffsets[k][0] == dc && kOffsets[k][1] == dr) return k;
  return -1;
}

}  // namespace

// The thread count is left unnamed because this solve does not use it. Setup time covers the copy
// into hypre's structures as well as the multigrid hierarchy.
PeerResult SolveHyprePfmgGmres(const DumpedSystem& s, int, const std::function<void()>& ready) {
  const ScopedFpTraps off(0);
  const int w = s.width, h = s.height, n = s.Unknowns();
  const std::vector<double> x0 = s.ConstraintStart();
  // Only x0 is built before this call, so the grid, matrix, vectors and hierarchy that follow all
  // count towards the peak memory.
  ready();
  PeerResult r;
  const Clock::time_point start = Clock::now();

  HYPRE_StructGrid grid;
  Check(HYPRE_StructGridCreate(MPI_COMM_WORLD, 2, &grid), "StructGridCreate");
  // Corners are inclusive and given as (column, row). With the column varying fastest, a box over
  // the whole grid has the order row * w + c, so b, x0 and the result need no reordering.
  HYPRE_Int lower[2] = {0, 0}, upper[2] = {w - 1, h - 1};
  Check(HYPRE_StructGridSetExtents(grid, lower, upper), "StructGridSetExtents");
  Check(HYPRE_StructGridAssemble(grid), "StructGridAssemble");
  HYPRE_StructStencil stencil;
  Check(HYPRE_StructStencilCreate(2, 9, &stencil), "StructStencilCreate");
  for (int k = 0; k < 9; k++) {
    HYPRE_Int offset[2] = {kOffsets[k][0], kOffsets[k][1]};
    Check(HYPRE_StructStencilSetElement(stencil, k, offset), "StructStencilSetElement");
  }
  HYPRE_StructMatrix A;
  Check(HYPRE_StructMatrixCreate(MPI_COMM_WORLD, grid, stencil, &A), "StructMatrixCreate");
  Check(HYPRE_StructMatrixInitialize(A), "StructMatrixInitialize");
  // The rows go in by bands of picture rows, nine values a pixel, x fastest: the whole grid at
  // once would hold a second copy of the matrix.
  HYPRE_Int entries[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  const int band = 64;
  // For w = 1024 this is 9 * 64 * 1024 doubles, about 4.7 MB, against about 75 MB for all rows of
  // a 1024 x 1024 picture.
  std::vector<double> values(9 * static_cast<std::size_t>(band) * w);
  for (int r0 = 0; r0 < h; r0 += band) {
    // The last band may be shorter: h = 100 gives rows 0 to 63, then 64 to 99.
    const int r1 = r0 + band < h ? r0 + band : h;
    // Rows with fewer than nine entries, such as identity rows and those at the border, need zeros
    // in the other places; without this they would keep values of the previous band.
    std::fill(values.begin(), values.end(), 0.0);
    for (int row = r0; row < r1; row++)
      for (int c = 0; c < w; c++) {
        const int i = row * w + c;
        double* v = &values[9 * (static_cast<std::size_t>(row - r0) * w + c)];
        for (int p = s.rowStart[i]; p < s.rowStart[i + 1]; p++) {
          const int j = s.cols[p];
          // With w = 100, row 2 and c = 5, the unknown j = 104 lies at column 4 of row 1, so the
          // offsets are (-1, -1) and k is 1. A neighbour in memory that wraps to the other side of
          // the picture gets a large column offset and is refused below.
          const int k = StencilEntry(j % w - c, j / w - row);
          if (k < 0) throw std::runtime_error("an entry outside the 9-point stencil");
          // Adding makes repeated entries for the same neighbour sum up, as they do in a matrix
          // product over the compressed row.
          v[k] += s.vals[p];
        }
      }
    // The upper corner is inclusive, hence r1 - 1. In a short last band the unused tail of values
    // is not read.
    HYPRE_Int bl[2] = {0, r0}, bu[2] = {w - 1, r1 - 1};
    Check(HYPRE_StructMatrixSetBoxValues(A, bl, bu, 9, entries, values.data()),
          "StructMatrixSetBoxValues");
  }
  // The swap releases the buffer at once, where clear() would keep its capacity, so it does not
  // add to the memory of the hierarchy built later.
  std::vector<double>().swap(values);
  Check(HYPRE_StructMatrixAssemble(A), "StructMatrixAssemble");

  HYPRE_StructVector b, x;
  Check(HYPRE_StructVectorCreate(MPI_COMM_WORLD, grid, &b), "StructVectorCreate");
  Check(HYPRE_StructVectorCreate(MPI_COMM_WORLD, grid, &x), "StructVectorCreate");
  Check(HYPRE_StructVectorInitialize(b), "StructVectorInitialize");
  Check(HYPRE_StructVectorInitialize(x), "StructVectorInitialize");
  Check(HYPRE_StructVectorSetBoxValues(b, lower, upper, const_cast<double*>(s.b.data())),
        "StructVectorSetBoxValues");
  // GMRES takes the contents of x as its starting iterate and overwrites them with the solution.
  Check(HYPRE_StructVectorSetBoxValues(x, lower, upper, const_cast<double*>(x0.data())),
        "StructVectorSetBoxValues");
  Check(HYPRE_StructVectorAssemble(b), "StructVectorAssemble");
  Check(HYPRE_StructVectorAssemble(x), "StructVectorAssemble");

  HYPRE_StructSolver solver, pfmg;
  Check(HYPRE_StructGMRESCreate(MPI_COMM_WORLD, &solver), "StructGMRESCreate");
  HYPRE_StructGMRESSetKDim(solver, kRestart);
  HYPRE_StructGMRESSetTol(solver, kTolerance);
  HYPRE_StructGMRESSetMaxIter(solver, kMaxIterations);
  HYPRE_StructGMRESSetLogging(solver, 1);
  HYPRE_StructGMRESSetPrintLevel(solver, 0);
  Check(HYPRE_StructPFMGCreate(MPI_COMM_WORLD, &pfmg), "StructPFMGCreate");
  // One cycle with tolerance 0 makes PFMG a fixed amount of work per application instead of a
  // solver that tests its own convergence. Each application starts from zero, which the zero-guess
  // setting lets it exploit.
  HYPRE_StructPFMGSetMaxIter(pfmg, 1);
  HYPRE_StructPFMGSetTol(pfmg, 0.0);
  HYPRE_StructPFMGSetZeroGuess(pfmg);
  HYPRE_StructPFMGSetRelaxType(pfmg, 1);  // weighted Jacobi
  HYPRE_StructPFMGSetRAPType(pfmg, 0);    // Galerkin
  HYPRE_StructPFMGSetNumPreRelax(pfmg, 1);
  HYPRE_StructPFMGSetNumPostRelax(pfmg, 1);
  HYPRE_StructPFMGSetSkipRelax(pfmg, 0);
  // This must precede the GMRES setup, which calls the PFMG setup in turn; that is how the
  // hierarchy falls into setupSeconds.
  HYPRE_StructGMRESSetPrecond(solver, HYPRE_StructPFMGSolve, HYPRE_StructPFMGSetup, pfmg);
  Check(HYPRE_StructGMRESSetup(solver, A, b, x), "StructGMRESSetup");
  r.setupSeconds = Since(start);

  const Clock::time_point solving = Clock::now();
  Check(HYPRE_StructGMRESSolve(solver, A, b, x), "StructGMRESSolve");
  r.solveSeconds = Since(solving);
  HYPRE_Int iterations = 0;
  HYPRE_StructGMRESGetNumIterations(solver, &iterations);
  HYPRE_StructGMRESGetFinalRelativeResidualNorm(solver, &r.ownResidual);
  r.iterations = iterations;
  // hypre writes n values straight into this storage, so it must have its full size first.
  r.x.resize(n);
  Check(HYPRE_StructVectorGetBoxValues(x, lower, upper, r.x.data()), "StructVectorGetBoxValues");

  // The solver goes before the preconditioner it refers to, and the matrix and vectors before the
  // grid they were built on.
  HYPRE_StructGMRESDestroy(solver);
  HYPRE_StructPFMGDestroy(pfmg);
  HYPRE_StructVectorDestroy(x);
  HYPRE_StructVectorDestroy(b);
  HYPRE_StructMatrixDestroy(A);
  HYPRE_StructStencilDestroy(stencil);
  HYPRE_StructGridDestroy(grid);
  return r;
}

PeerResult SolveHypreBoomerAmgGmres(const DumpedSystem& s, int,
                                    const std::function<void()>& ready) {
  const ScopedFpTraps off(0);
  const int n = s.Unknowns();
  const std::vector<double> x0 = s.ConstraintStart();
  // Index arrays the IJ interface asks for beside the compressed rows. They are filled before
  // ready(), so they count as inputs and not as solver memory.
  std::vector<HYPRE_Int> counts(n), rows(n);
  for (int i = 0; i < n; i++) {
    // Row starts 0, 1, 10 give counts 1 and 9.
    counts[i] = s.rowStart[i + 1] - s.rowStart[i];
    rows[i] = i;
  }
  ready();
  PeerResult r;
  const Clock::time_point start = Clock::now();

  HYPRE_IJMatrix ij;
  // A single process owns the whole matrix: rows and columns 0 to n - 1, both ends included.
  Check(HYPRE_IJMatrixCreate(MPI_COMM_WORLD, 0, n - 1, 0, n - 1, &ij), "IJMatrixCreate");
  Check(HYPRE_IJMatrixSetObjectType(ij, HYPRE_PARCSR), "IJMatrixSetObjectType");
  // Given before initialization so that hypre can reserve each row at its exact length instead of
  // growing it during insertion.
  Check(HYPRE_IJMatrixSetRowSizes(ij, counts.data()), "IJMatrixSetRowSizes");
  Check(HYPRE_IJMatrixInitialize(ij), "IJMatrixInitialize");
  Check(HYPRE_IJMatrixSetValues(ij, n, counts.data(), rows.data(), s.cols.data(), s.vals.data()),
        "IJMatrixSetValues");
  Check(HYPRE_IJMatrixAssemble(ij), "IJMatrixAssemble");
  HYPRE_ParCSRMatrix A;
  // A is a handle to the object inside ij, available once assembled. It is released with ij and
  // must not be destroyed separately.
  Check(HYPRE_IJMatrixGetObject(ij, reinterpret_cast<void**>(&A)), "IJMatrixGetObject");

  HYPRE_IJVector ib, ix;
  for (HYPRE_IJVector* v : {&ib, &ix}) {
    Check(HYPRE_IJVectorCreate(MPI_COMM_WORLD, 0, n - 1, v), "IJVectorCreate");
    Check(HYPRE_IJVectorSetObjectType(*v, HYPRE_PARCSR), "IJVectorSetObjectType");
    Check(HYPRE_IJVectorInitialize(*v), "IJVectorInitialize");
  }
  Check(HYPRE_IJVectorSetValues(ib, n, rows.data(), s.b.data()), "IJVectorSetValues");
  Check(HYPRE_IJVectorSetValues(ix, n, rows.data(), x0.data()), "IJVectorSetValues");
  Check(HYPRE_IJVectorAssemble(ib), "IJVectorAssemble");
  Check(HYPRE_IJVectorAssemble(ix), "IJVectorAssemble");
  HYPRE_ParVector b, x;
  // b and x likewise belong to ib and ix. The solve writes through x, and the result is read back
  // through ix.
  Check(HYPRE_IJVectorGetObject(ib, reinterpret_cast<void**>(&b)), "IJVectorGetObject");
  Check(HYPRE_IJVectorGetObject(ix, reinterpret_cast<void**>(&x)), "IJVectorGetObject");

  HYPRE_Solver solver, amg;
  Check(HYPRE_ParCSRGMRESCreate(MPI_COMM_WORLD, &solver), "ParCSRGMRESCreate");
  HYPRE_GMRESSetKDim(solver, kRestart);
  HYPRE_GMRESSetTol(solver, kTolerance);
  HYPRE_GMRESSetMaxIter(solver, kMaxIterations);
  HYPRE_GMRESSetLogging(solver, 1);
  HYPRE_GMRESSetPrintLevel(solver, 0);
  Check(HYPRE_BoomerAMGCreate(&amg), "BoomerAMGCreate");
  // As with PFMG, one cycle and no convergence test per application.
  HYPRE_BoomerAMGSetMaxIter(amg, 1);
  HYPRE_BoomerAMGSetTol(amg, 0.0);
  HYPRE_BoomerAMGSetPrintLevel(amg, 0);
  // The generic GMRES interface expects functions on generic matrix and vector handles, so the
  // ParCSR versions are cast to that type.
  HYPRE_GMRESSetPrecond(solver, reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSolve),
                        reinterpret_cast<HYPRE_PtrToSolverFcn>(HYPRE_BoomerAMGSetup), amg);
  Check(HYPRE_ParCSRGMRESSetup(solver, A, b, x), "ParCSRGMRESSetup");
  r.setupSeconds = Since(start);

  const Clock::time_point solving = Clock::now();
  Check(HYPRE_ParCSRGMRESSolve(solver, A, b, x), "ParCSRGMRESSolve");
  r.solveSeconds = Since(solving);
  HYPRE_Int iterations = 0;
  HYPRE_GMRESGetNumIterations(solver, &iterations);
  HYPRE_GMRESGetFinalRelativeResidualNorm(solver, &r.ownResidual);
  r.iterations = iterations;
  r.x.resize(n);
  Check(HYPRE_IJVectorGetValues(ix, n, rows.data(), r.x.data()), "IJVectorGetValues");

  HYPRE_ParCSRGMRESDestroy(solver);
  HYPRE_BoomerAMGDestroy(amg);
  HYPRE_IJVectorDestroy(ix);
  HYPRE_IJVectorDestroy(ib);
  HYPRE_IJMatrixDestroy(ij);
  return r;
}
