// While it lives, every thread of the process runs on the first `cores` cores the process may
// use: the first `threads` threads of the OpenMP pool (started here if they were not), the
// threads the engines keep of their own, and any thread started meanwhile. A team with more
// threads than cores, whose threads the system takes off their cores in turn. The previous sets
// come back at the end; a thread started meanwhile gets the set the calling thread had.
#ifndef TEST_SUPPORT_CONFINED_TEAM_H
#define TEST_SUPPORT_CONFINED_TEAM_H

#include <dirent.h>
#include <omp.h>
#include <sched.h>

#include <cstdlib>
#include <utility>
#include <vector>

class ConfinedTeam {
 public:
  ConfinedTeam(int threads, int cores) {
    sched_getaffinity(0, sizeof callers_, &callers_);
    cpu_set_t few;
    CPU_ZERO(&few);
    for (int c = 0, kept = 0; c < CPU_SETSIZE && kept < cores; c++)
      if (CPU_ISSET(c, &callers_)) {
        CPU_SET(c, &few);
        kept++;
      }
#pragma omp parallel num_threads(threads)
    {}
    for (int tid : Threads()) {
      cpu_set_t set;
      sched_getaffinity(tid, sizeof set, &set);
      saved_.push_back({tid, set});
      sched_setaffinity(tid, sizeof few, &few);
    }
  }
  ~ConfinedTeam() {
    for (int tid : Threads()) {
      const cpu_set_t* set = &callers_;
      for (const auto& s : saved_)
        if (s.first == tid) set = &s.second;
      sched_setaffinity(tid, sizeof(cpu_set_t), set);
    }
  }
  ConfinedTeam(const ConfinedTeam&) = delete;
  ConfinedTeam& operator=(const ConfinedTeam&) = delete;

 private:
  // The ids of the process's threads now.
  static std::vector<int> Threads() {
    std::vector<int> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
      while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ids.push_back(std::atoi(entry->d_name));
      closedir(tasks);
    }
    return ids;
  }

  cpu_set_t callers_;
  std::vector<std::pair<int, cpu_set_t>> saved_;
};

#endif
