// The child process of one measured solve and the pipe that brings its figures back.
#include "measured_run.h"

#include <mpi.h>
#include <omp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status in bytes (the kernel gives kB).
double StatusBytes(const char* field) {
  // The field includes its colon. A line "VmRSS: 1234 kB" gives 1234 * 1024 = 1263616; a field
  // that is not found gives 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0) return 1024.0 * std::atof(line.c_str() + length + 1);
  return 0.0;
}

// Sets the high-water mark of the resident set to its current size.
void ResetPeak() {
  // The stream is flushed as it closes on return, so the mark is already reset when the caller
  // goes on.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// What the child writes into the pipe: plain numbers, and the reason of a failure.
struct Report {
  // Fixed size and free of pointers, so its raw bytes stay valid in the parent process.
  int ok, iterations;
  double setupSeconds, solveSeconds, ownResidual, residual, peakBytes, outside;
  char error[256];
};

// Does not return: it ends the process after writing the report.
void Child(const Peer& peer, const DumpedSystem& system, int threads, int out) {
  Report rep;
  // Leaves ok at 0 and error an empty string until something sets them, and starts outside at 0
  // for the maximum below.
  std::memset(&rep, 0, sizeof rep);
  bool mpi = false;
  try {
    if (peer.needsMpi) {
      // MPI starts after the fork and before the baseline is taken, so its start-up memory is not
      // charged to the solver.
      MPI_Init(nullptr, nullptr);
      mpi = true;
    }
    omp_set_num_threads(threads);
    // A first baseline, for a solver that does not call back; the callback replaces it.
    double base = StatusBytes("VmRSS:");
    ResetPeak();
    const PeerResult r = peer.solve(system, threads, [&base] {
      ResetPeak();
      base = StatusBytes("VmRSS:");
    });
    // Read before the residual is computed, so that work cannot raise the peak.
    rep.peakBytes = StatusBytes("VmHWM:") - base;
    rep.iterations = r.iterations;
    rep.setupSeconds = r.setupSeconds;
    rep.solveSeconds = r.solveSeconds;
    rep.ownResidual = r.ownResidual;
    rep.residual = system.RelativeResidual(r.x);
    double lo, hi;
    system.ConstraintRange(lo, hi);
    for (double v : r.x) {
      // With the range [0, 255], values -2 and 258 give 2 and 3, and 3 is kept; values inside
      // leave it unchanged.
      if (lo - v > rep.outside) rep.outside = lo - v;
      if (v - hi > rep.outside) rep.outside = v - hi;
    }
    rep.ok = 1;
  } catch (const std::exception& e) {
    std::snprintf(rep.error, sizeof rep.error, "%s", e.what());
  }
  if (mpi) MPI_Finalize();
  const ssize_t written = write(out, &rep, sizeof rep);
  // _exit skips the exit handlers and stdio buffers inherited from the parent.
  _exit(written == static_cast<ssize_t>(sizeof rep) ? 0 : 1);
}

}  // namespace

Measurement RunMeasured(const Peer& peer, const DumpedSystem& system, int threads) {
  Measurement m;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    m.error = std::string("pipe: ") + std::strerror(errno);
    return m;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    m.error = std::string("fork: ") + std::strerror(errno);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return m;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    Child(peer, system, threads, pipeEnds[1]);
  }
  // While the parent held this end open, read would never see end of file after a child's early
  // death.
  close(pipeEnds[1]);
  Report rep;
  std::size_t got = 0;
  while (got < sizeof rep) {
    // A read may bring only part of the report, so the loop goes on from got; 0 means the child
    // closed its end.
    const ssize_t k = read(pipeEnds[0], reinterpret_cast<char*>(&rep) + got, sizeof rep - got);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    got += static_cast<std::size_t>(k);
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A short report means the child died before writing it, so its exit status supplies the reason.
  if (got != sizeof rep) {
    m.error = WIFSIGNALED(status) ? "the solver's process ended by signal " +
                                        std::to_string(WTERMSIG(status)) + " (out of memory?)"
                                  : "the solver's process ended without a report";
    return m;
  }
  if (!rep.ok) {
    m.error = rep.error;
    return m;
  }
  m.ok = true;
  m.iterations = rep.iterations;
  m.setupSeconds = rep.setupSeconds;
  m.solveSeconds = rep.solveSeconds;
  m.ownResidual = rep.ownResidual;
  m.residual = rep.residual;
  m.peakBytes = rep.peakBytes;
  m.outside = rep.outside;
  return m;
}
