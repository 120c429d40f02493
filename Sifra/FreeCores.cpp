#include "FreeCores.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; }

// A reading that is too recent to compare with: the counters tick in hundredths of a second.
const std::chrono::milliseconds ShortestLook(100);

}  // namespace

CoreTimes ReadCoreTimes() {
  CoreTimes times;
  times.at = std::chrono::steady_clock::now();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return times;
  times.allowedCores = CPU_COUNT(&allowed);
  rusage own{};
  if (getrusage(RUSAGE_SELF, &own) == 0)
    times.ownSeconds = Seconds(own.ru_utime) + Seconds(own.ru_stime);

  std::FILE* stat = std::fopen("/proc/stat", "r");
  if (!stat) return times;
  const long ticks = sysconf(_SC_CLK_TCK);
  char line[512];
  unsigned long long busyTicks = 0;
  while (std::fgets(line, sizeof line, stat)) {
    int cpu = -1;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
    // "cpuN user nice system idle iowait irq softirq ..."; the summary line "cpu " has no number.
    if (std::strncmp(line, "cpu", 3) != 0 ||
        std::sscanf(line + 3, "%d %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system,
                    &idle, &iowait, &irq, &softirq) != 8)
      continue;
    if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed))
      busyTicks += user + nice + system + irq + softirq;
  }
  std::fclose(stat);
  if (ticks > 0) {
    times.allowedBusySeconds = static_cast<double>(busyTicks) / ticks;
    times.known = true;
  }
  return times;
}

double CoresHeldByOthers(const CoreTimes& before, const CoreTimes& after) {
  if (!before.known || !after.known) return 0.0;
  const double wall = std::chrono::duration<double>(after.at - before.at).count();
  if (wall <= 0.0) return 0.0;
  const double others = (after.allowedBusySeconds - before.allowedBusySeconds) -
                        (after.ownSeconds - before.ownSeconds);
  return others > 0.0 ? others / wall : 0.0;
}

int ThreadsForFreeCores(int wanted, int allowedCores, double heldByOthers) {
  if (wanted < 1) return 1;
  const int held = static_cast<int>(std::floor(heldByOthers + 0.5));
  const int free = allowedCores - held;
  if (free < 1) return 1;
  return free < wanted ? free : wanted;
}

namespace {

// The process's last reading, taken first when the program starts, so that its first solve
// already knows what the machine was doing while the picture was read and the rows were built.
struct ProcessMeter {
  std::mutex guard;
  std::atomic<bool> ignoreOthers{false};
  CoreTimes last = ReadCoreTimes();
  double heldByOthers = 0.0;
};
ProcessMeter processMeter;

}  // namespace

void IgnoreOtherWorkForTesting(bool ignore) { processMeter.ignoreOthers.store(ignore); }

ThreadCount ThreadsForFreeCores(ThreadCount wanted) {
  if (processMeter.ignoreOthers.load()) return wanted;
  const std::lock_guard<std::mutex> lock(processMeter.guard);
  if (std::chrono::steady_clock::now() - processMeter.last.at >= ShortestLook) {
    const CoreTimes now = ReadCoreTimes();
    processMeter.heldByOthers = CoresHeldByOthers(processMeter.last, now);
    processMeter.last = now;
  }
  if (!processMeter.last.known) return wanted;
  return ThreadCount(ThreadsForFreeCores(wanted.Value(), processMeter.last.allowedCores,
                                         processMeter.heldByOthers));
}
