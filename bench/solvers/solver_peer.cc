// The table of solvers of the solver benchmark.
#include "solver_peer.h"

const std::vector<Peer>& Peers() {
  static const std::vector<Peer> table = {
      // The decomposer's solve: ILU(0) + CG from zero, 195 iterations, tolerance 1e-6.
      {"capped_cg", SolveCapped, true, false, 1e-6},
      // libs/multigrid: BiCGSTAB preconditioned by a black-box multigrid V(1,1) cycle.
      {"multigrid_bicgstab", SolveMultigrid, true, false, 1e-9},
      // hypre 2.26 (Debian, no OpenMP): GMRES(30) preconditioned by one PFMG V-cycle.
      {"hypre_pfmg_gmres", SolveHyprePfmgGmres, false, true, 1e-9},
      // hypre 2.26: GMRES(30) preconditioned by one BoomerAMG V-cycle, hypre's defaults.
      {"hypre_boomeramg_gmres", SolveHypreBoomerAmgGmres, false, true, 1e-9},
  };
  return table;
}
