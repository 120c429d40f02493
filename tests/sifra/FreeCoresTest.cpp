// The solves keep to the cores that other programs leave free: the rule, and a real measurement
// with a program that spins on one of the two cores this test keeps to.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "FreeCores.h"

namespace {

TEST(FreeCores, TheSolveTakesTheCoresOthersLeaveFree) {
  struct Case {
    int wanted, allowed;
    double held;
    int threads;
  } cases[] = {
      {8, 8, 0.0, 8},   // a quiet machine
      {8, 8, 0.4, 8},   // background work of less than half a core
      {8, 8, 2.0, 6},   // two busy programs
      {8, 8, 1.5, 6},   // half a core counts as a core
      {4, 15, 2.0, 4},  // free cores enough for what was asked
      {8, 8, 9.0, 1},   // every core held: one thread still runs
      {1, 8, 0.0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThreadsForFreeCores(c.wanted, c.allowed, c.held), c.threads)
        << c.wanted << " wanted, " << c.allowed << " allowed, " << c.held << " held";
}

// Keeps this thread (and the children it starts) on the first two cores it may use, and gives
// the previous set back at the end.
class TwoCores {
 public:
  TwoCores() {
    sched_getaffinity(0, sizeof saved_, &saved_);
    CPU_ZERO(&two_);
    for (int c = 0, kept = 0; c < CPU_SETSIZE && kept < 2; c++)
      if (CPU_ISSET(c, &saved_)) {
        CPU_SET(c, &two_);
        kept++;
        if (kept == 1) first_ = c;
      }
    sched_setaffinity(0, sizeof two_, &two_);
  }
  ~TwoCores() { sched_setaffinity(0, sizeof saved_, &saved_); }
  int Count() const { return CPU_COUNT(&two_); }
  int First() const { return first_; }

 private:
  cpu_set_t saved_, two_;
  int first_ = 0;
};

TEST(FreeCores, AProgramSpinningOnOneOfTwoCoresLeavesOne) {
  const TwoCores cores;
  if (cores.Count() < 2) GTEST_SKIP() << "one core only";
  const CoreTimes before = ReadCoreTimes();
  ASSERT_TRUE(before.known) << "/proc/stat unreadable";
  EXPECT_EQ(before.allowedCores, 2);
  const pid_t busy = fork();
  ASSERT_GE(busy, 0);
  if (busy == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores.First(), &one);
    sched_setaffinity(0, sizeof one, &one);
    for (volatile unsigned long spin = 0;; spin++) {
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const CoreTimes after = ReadCoreTimes();
  kill(busy, SIGKILL);
  waitpid(busy, nullptr, 0);
  const double held = CoresHeldByOthers(before, after);
  // One core's worth, give or take the counters' ticks and whatever else runs on these cores.
  EXPECT_GT(held, 0.7);
  EXPECT_EQ(ThreadsForFreeCores(2, after.allowedCores, held), 1) << held << " cores held";
}

}  // namespace
