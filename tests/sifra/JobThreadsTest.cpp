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

#include "SifraJob.h"
#include "SifraTestSupport.h"

namespace {

// The threads of this process, by id.
std::set<std::string> Tasks() {
  std::set<std::string> Ids;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/task"))
    Ids.insert(Entry.path().filename().string());
  return Ids;
}

// The threads that the process holds now: those of a listing still there a little later. A
// thread that OpenMP lets go when a smaller team starts takes a moment to be gone, and may
// still be listed after the thread that replaces it has started.
int HeldThreads() {
  const std::set<std::string> Now = Tasks();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::set<std::string> Later = Tasks();
  return static_cast<int>(std::count_if(Now.begin(), Now.end(),
                                        [&](const std::string& Id) { return Later.count(Id); }));
}

TEST(JobThreads, ARunAtThreeThreadsNeverHoldsMore) {
  WorkFolder Folder;
  const std::string Picture = (Folder.Path() / "logo.png").string();
  // Made by a child process, lest the image library's threads start in this one. At 320 x 240
  // the rows of a fit take three shares and each of the two solves has rows enough for more
  // threads than it is given.
  ASSERT_EQ(std::system(("convert logo: -resize '320x240!' '" + Picture + "'").c_str()), 0);
  Magick::InitializeMagick(nullptr);

  JobSettings Settings;
  Settings.FileName = Picture;
  Settings.NumModes = 2;
  Settings.Layout = OutputLayout::ChosenFolder((Folder.Path() / "out").string());
  Settings.Threads = 3;
  Settings.Progress = ProgressStyle::Lines;

  ASSERT_EQ(Tasks().size(), 1u);
  std::atomic<bool> Done{false};
  int Most = 0;
  std::thread Watcher([&] {
    // Less the watcher itself.
    while (!Done.load()) Most = std::max(Most, HeldThreads() - 1);
  });
  const JobResult Result = RunJob(Settings);
  Done.store(true);
  Watcher.join();
  EXPECT_EQ(Result, JobResult::Completed);
  // The run did use more than one thread, and never more than three.
  EXPECT_GT(Most, 1);
  EXPECT_LE(Most, 3);
}

}  // namespace
