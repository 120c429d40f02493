// A run at -j 3 never holds more than three threads: its threads, the image library's among
// them, are counted from /proc/self/task while it runs. A process of its own, so that no other
// test has left threads behind.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "FreeCores.h"
#include "SifraJob.h"
#include "SifraTestSupport.h"

namespace {

// The threads of this process, by id.
std::set<std::string> Tasks() {
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(entry.path().filename().string());
  return ids;
}

// The threads that the process holds now: those of a listing still there a little later. A
// thread that OpenMP lets go when a smaller team starts takes a moment to be gone, and may
// still be listed after the thread that replaces it has started.
int HeldThreads() {
  const std::set<std::string> now = Tasks();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::set<std::string> later = Tasks();
  return static_cast<int>(std::count_if(now.begin(), now.end(),
                                        [&](const std::string& id) { return later.count(id); }));
}

TEST(JobThreads, ARunAtThreeThreadsNeverHoldsMore) {
  WorkFolder folder;
  const std::string picture = (folder.Path() / "logo.png").string();
  // Made by a child process, lest the image library's threads start in this one. At 192 x 144
  // the rows of a fit take three shares and each of the two solves has rows enough for more
  // threads than it is given (three by its picture rows, thirteen by its system's).
  ASSERT_EQ(std::system(("convert logo: -resize '192x144!' '" + picture + "'").c_str()), 0);
  Magick::InitializeMagick(nullptr);

  JobSettings settings;
  settings.FileName = picture;
  settings.NumModes = 1;
  settings.Layout = OutputLayout::ChosenFolder((folder.Path() / "out").string());
  settings.Threads = 3;
  // The three threads even when the tests keep the machine's cores busy.
  IgnoreOtherWorkForTesting(true);
  settings.Progress = ProgressStyle::Lines;

  ASSERT_EQ(Tasks().size(), 1u);
  std::atomic<bool> done{false};
  int most = 0;
  std::thread watcher([&] {
    // Less the watcher itself.
    while (!done.load()) most = std::max(most, HeldThreads() - 1);
  });
  const JobResult result = RunJob(settings);
  IgnoreOtherWorkForTesting(false);
  done.store(true);
  watcher.join();
  EXPECT_EQ(result, JobResult::Completed);
  // The run did use more than one thread, and never more than three.
  EXPECT_GT(most, 1);
  EXPECT_LE(most, 3);
}

}  // namespace
