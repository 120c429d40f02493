// While it lives, the first `threads` threads of the process's OpenMP pool (and the threads they
// start) run on the first `cores` cores the process may use: a team with more threads than
// cores, whose threads the system takes off their cores in turn. The previous sets come back
// at the end.
#ifndef TEST_SUPPORT_CONFINED_TEAM_H
#define TEST_SUPPORT_CONFINED_TEAM_H

#include <omp.h>
#include <sched.h>

#include <vector>

class ConfinedTeam {
 public:
  ConfinedTeam(int threads, int cores) : saved_(threads) {
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t few;
    CPU_ZERO(&few);
    for (int c = 0, kept = 0; c < CPU_SETSIZE && kept < cores; c++)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &few);
        kept++;
      }
#pragma omp parallel num_threads(threads)
    {
      sched_getaffinity(0, sizeof(cpu_set_t), &saved_[omp_get_thread_num()]);
      sched_setaffinity(0, sizeof few, &few);
    }
  }
  ~ConfinedTeam() {
#pragma omp parallel num_threads(static_cast <int>(saved_.size()))
    sched_setaffinity(0, sizeof(cpu_set_t), &saved_[omp_get_thread_num()]);
  }
  ConfinedTeam(const ConfinedTeam&) = delete;
  ConfinedTeam& operator=(const ConfinedTeam&) = delete;

 private:
  std::vector<cpu_set_t> saved_;
};

#endif
