// The threads the engine's loops run on: every member of a job runs once, what one throws comes
// back to the caller, and a call made from a kept thread, or in a child process made by fork
// (which has none of the parent's threads), still does the whole job.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "KeptThreads.h"

namespace {

// How often each member ran in one call of a job of Team members.
std::vector<int> MembersOf(int Team) {
  std::vector<std::atomic<int>> Runs(Team);
  multigrid::RunOnKeptThreads(Team, [&](int Member) { Runs[Member]++; });
  std::vector<int> Counts;
  for (const auto& R : Runs) Counts.push_back(R.load());
  return Counts;
}

TEST(KeptThreads, EveryMemberRunsOnceAndWhatOneThrowsComesBack) {
  // Teams that grow and shrink, many rounds each, so that rounds of other sizes come between.
  for (int Round = 0; Round < 200; ++Round)
    for (int Team : {1, 2, 5, 3, 8}) {
      SCOPED_TRACE(testing::Message() << "round " << Round << ", team " << Team);
      ASSERT_EQ(MembersOf(Team), std::vector<int>(Team, 1));
    }
  for (int Thrower : {0, 3}) {
    SCOPED_TRACE(testing::Message() << "member " << Thrower << " throws");
    std::atomic<int> Ran{0};
    EXPECT_THROW(multigrid::RunOnKeptThreads(6,
                                             [&](int Member) {
                                               Ran++;
                                               if (Member == Thrower)
                                                 throw std::runtime_error("piece failed");
                                             }),
                 std::runtime_error);
    EXPECT_EQ(Ran.load(), 6);
    EXPECT_EQ(MembersOf(6), std::vector<int>(6, 1));
  }
}

TEST(KeptThreads, ACallFromAKeptThreadOrAForkedChildDoesTheWholeJob) {
  // From a kept thread: the threads serve the outer call, the inner one runs on member 0 alone.
  std::vector<int> Inner;
  multigrid::RunOnKeptThreads(4, [&](int Member) {
    if (Member == 2) Inner = MembersOf(4);
  });
  EXPECT_EQ(Inner, std::vector<int>({1, 0, 0, 0}));

  // A child of a parent whose threads exist starts threads of its own.
  ASSERT_EQ(MembersOf(4), std::vector<int>(4, 1));
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) _exit(MembersOf(4) == std::vector<int>(4, 1) ? 0 : 1);
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
}

}  // namespace
