// Solvers side by side on the envelope systems a decomposition builds: the decomposer's capped
// CG and hypre's multigrid-preconditioned GMRES (structured PFMG, algebraic BoomerAMG), on the
// same dumped systems, on one thread and on all threads. The table of solvers is in
// solver_peer.cc; a new solver is one function and one row there.
//
// Running it (from the worktree, after the usual Release build):
//
//   build/bin/solver_peers_bench --benchmark_counters_tabular=true
//   build/bin/solver_peers_bench --sizes=512,1024 --benchmark_filter=-boomeramg
//
// For each size (0.26, 1 and 4 MP by default) the first run makes the systems: dump_systems
// scales the picture with ImageMagick, decomposes it as the decomposer does and dumps both
// systems (lower, upper) of the first fit and of the later mode's first fit into
// build/bench-data/solvers/<picture>-<size>-m<mode>/ (a few minutes at 4 MP, about 0.5 GB a
// system there); later runs read them back. To make them alone:
//
//   mkdir -p build/bench-data/solvers/wizard-1024-m4
//   build/bin/dump_systems wizard: 1024 4 build/bench-data/solvers/wizard-1024-m4
//
// Every row runs in a child process of its own. Its counters: setup_s (conversion, factors or
// hierarchy), solve_s, iters, resid (||b - Ax|| / ||b|| of the iterate, computed here in double),
// own_resid (what the solver says it reached), peak_MB and B_per_px (growth of the child's
// resident set from the moment the solver's inputs are ready: VmHWM after the solve minus
// VmRSS then, with the mark reset through /proc/self/clear_refs), outside (how far the iterate
// leaves the range of the constraint values; the exact solution does not). The benchmark's time
// is setup + solve. Debian's hypre is built without OpenMP: its rows run on one thread only;
// MPI runs as a single process. BoomerAMG needs about 3 GB at 4 MP: leave it out with
// --benchmark_filter=-2048/.*boomeramg where memory is short.
//
// Own flags (after Google Benchmark's):
//   --sizes=512,1024,2048   picture sizes (the picture is scaled to size x size)
//   --picture=wizard:       the ImageMagick picture (a file or a built-in)
//   --later-mode=4          the mode whose first fit gives the later systems
//   --data=FOLDER           where the dumped systems are made and kept
//   --threads=N             "all threads" (default: the hardware's count)
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FpTraps.h"
#include "dumped_system.h"
#include "measured_run.h"
#include "solver_peer.h"

namespace {

struct Options {
  std::vector<int> sizes = {512, 1024, 2048};
  std::string picture = "wizard:";
  int laterMode = 4;
  std::string data = SOLVER_BENCH_DATA;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
};

Options& Settings() {
  static Options o;
  return o;
}

bool TakeFlag(const std::string& arg, const char* name, std::string& value) {
  const std::string prefix = std::string("--") + name + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
}

void ParseOwnFlags(int argc, char** argv) {
  Options& o = Settings();
  for (int a = 1; a < argc; a++) {
    const std::string arg = argv[a];
    std::string v;
    if (TakeFlag(arg, "sizes", v)) {
      o.sizes.clear();
      std::stringstream list(v);
      std::string item;
      while (std::getline(list, item, ',')) o.sizes.push_back(std::atoi(item.c_str()));
    } else if (TakeFlag(arg, "picture", v)) {
      o.picture = v;
    } else if (TakeFlag(arg, "later-mode", v)) {
      o.laterMode = std::atoi(v.c_str());
    } else if (TakeFlag(arg, "data", v)) {
      o.data = v;
    } else if (TakeFlag(arg, "threads", v)) {
      o.threads = std::atoi(v.c_str());
    } else {
      throw std::runtime_error(arg + ": unknown flag");
    }
  }
  if (o.threads < 1) o.threads = 1;
}

// The folder of one picture size, e.g. wizard-1024-m4 ("wizard:" loses its colon).
std::string Folder(int size) {
  std::string name;
  for (char c : Settings().picture)
    name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
  while (!name.empty() && name.back() == '_') name.pop_back();
  return Settings().data + "/" + name + "-" + std::to_string(size) + "-m" +
         std::to_string(Settings().laterMode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void MakeFolder(const std::string& path) {
  std::string part;
  std::stringstream steps(path);
  std::string step;
  if (!path.empty() && path[0] == '/') part = "/";
  while (std::getline(steps, step, '/')) {
    if (step.empty()) continue;
    part += step + "/";
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
      throw std::runtime_error(part + ": cannot be made");
  }
}

// Makes the four systems of a size with the dumping program unless they are all there.
void EnsureSystems(int size) {
  const std::string folder = Folder(size);
  const std::string last = folder + "/m" + std::to_string(Settings().laterMode) + "s1-upper.sys";
  if (Exists(folder + "/m1s1-lower.sys") && Exists(folder + "/m1s1-upper.sys") && Exists(last))
    return;
  MakeFolder(folder);
  std::cerr << "making the systems of " << folder << " ..." << std::endl;
  const pid_t child = fork();
  if (child == 0) {
    const std::string sizeText = std::to_string(size), mode = std::to_string(Settings().laterMode);
    const std::string log = folder + "/dump.log";
    if (std::freopen(log.c_str(), "w", stdout) == nullptr) _exit(127);
    execl(DUMP_SYSTEMS_EXE, DUMP_SYSTEMS_EXE, Settings().picture.c_str(), sizeText.c_str(),
          mode.c_str(), folder.c_str(), "2", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(folder + ": the systems could not be made (see dump.log there)");
}

// The system last asked for; one at a time, so that a 4 MP run holds one system.
const DumpedSystem& Load(int size, const std::string& name) {
  static std::string loaded;
  static std::unique_ptr<DumpedSystem> system;
  const std::string path = Folder(size) + "/" + name + ".sys";
  if (loaded != path) {
    system.reset();
    EnsureSystems(size);
    system.reset(new DumpedSystem(ReadDumpedSystem(path)));
    loaded = path;
  }
  return *system;
}

void RunPeer(benchmark::State& state, int size, const std::string& name, const Peer& peer,
             int threads) {
  const DumpedSystem* s = nullptr;
  try {
    s = &Load(size, name);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  Measurement m;
  for (auto _ : state) {
    m = RunMeasured(peer, *s, threads);
    if (!m.ok) {
      state.SkipWithError(m.error.c_str());
      return;
    }
    state.SetIterationTime(m.setupSeconds + m.solveSeconds);
  }
  const double n = s->Unknowns();
  state.counters["threads"] = threads;
  state.counters["setup_s"] = m.setupSeconds;
  state.counters["solve_s"] = m.solveSeconds;
  state.counters["iters"] = m.iterations;
  state.counters["resid"] = m.residual;
  state.counters["own_resid"] = m.ownResidual;
  state.counters["peak_MB"] = m.peakBytes / 1e6;
  state.counters["B_per_px"] = m.peakBytes / n;
  state.counters["outside"] = m.outside;
  const auto about = [s](const char* key) {
    const auto it = s->about.find(key);
    return it == s->about.end() ? std::string("?") : it->second;
  };
  std::string label = "k" + about("ksize") + " " + about("constrained") + " constrained";
  // The capped row must be the decomposer's own solve of this system: the same residual.
  if (std::string(peer.name) == "capped_cg") {
    char own[40];
    std::snprintf(own, sizeof own, "%.17g", m.ownResidual);
    label += own == about("capped_residual")
                 ? ", as in the decomposition"
                 : ", NOT as in the decomposition (" + about("capped_residual") + ")";
  }
  state.SetLabel(label);
}

void RegisterAll() {
  const Options& o = Settings();
  const std::vector<std::string> systems = {"m1s1-lower", "m1s1-upper",
                                            "m" + std::to_string(o.laterMode) + "s1-lower",
                                            "m" + std::to_string(o.laterMode) + "s1-upper"};
  for (int size : o.sizes)
    for (const std::string& name : systems)
      for (const Peer& peer : Peers()) {
        std::vector<int> teams = {1};
        if (peer.threaded && o.threads > 1) teams.push_back(o.threads);
        for (int threads : teams) {
          const std::string title = std::to_string(size) + "/" + name + "/" + peer.name +
                                    "/threads:" + std::to_string(threads);
          benchmark::RegisterBenchmark(title.c_str(),
                                       [size, name, &peer, threads](benchmark::State& st) {
                                         RunPeer(st, size, name, peer, threads);
                                       })
              ->Iterations(1)
              ->UseManualTime()
              ->Unit(benchmark::kSecond);
        }
      }
}

}  // namespace

int main(int argc, char** argv) {
  EnableFpTraps();
  benchmark::Initialize(&argc, argv);
  try {
    ParseOwnFlags(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "solver_peers_bench: " << e.what() << std::endl;
    return 2;
  }
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
