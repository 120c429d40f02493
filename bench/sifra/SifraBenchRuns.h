// What both Sifra benchmarks do around the program: the logo: picture at a given size, and a
// child process timed with its peak resident memory.
#ifndef BENCH_SIFRA_SIFRA_BENCH_RUNS_H
#define BENCH_SIFRA_SIFRA_BENCH_RUNS_H

#include <Magick++.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct ChildRun {
  double Seconds = 0;
  long PeakKiB = 0;
  int Status = -1;  // exit status, -1 when it did not start or did not exit normally
};

// Runs Words[0] (a path, or a name looked up on PATH) with the rest of Words as its arguments in
// the working folder Dir, under the environment Envp, standard output discarded; waits for it.
inline ChildRun RunTimed(const std::filesystem::path& Dir, std::vector<std::string> Words,
                         char* const* Envp) {
  ChildRun Run;
  std::vector<char*> Argv;
  for (std::string& W : Words) Argv.push_back(W.data());
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  const std::filesystem::path Cwd = std::filesystem::current_path();
  std::filesystem::current_path(Dir);
  const auto Start = std::chrono::steady_clock::now();
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), Envp) == 0) {
    int Status = 0;
    rusage Usage{};
    wait4(Pid, &Status, 0, &Usage);
    Run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Run.PeakKiB = Usage.ru_maxrss;
    Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  std::filesystem::current_path(Cwd);
  posix_spawn_file_actions_destroy(&Actions);
  return Run;
}

// Writes the logo: picture (640 x 480) scaled to about MegaPixels million pixels as Name, in
// the format its extension names; returns its width and height.
inline std::pair<int, int> WriteScaledLogo(const std::string& Name, double MegaPixels) {
  Magick::Image Logo("logo:");
  const double Scale = std::sqrt(MegaPixels * 1e6 / (640.0 * 480.0));
  const int W = static_cast<int>(std::lround(640 * Scale));
  const int H = static_cast<int>(std::lround(480 * Scale));
  if (W != 640 || H != 480) {
    Magick::Geometry G(W, H);
    G.aspect(true);
    Logo.resize(G);
  }
  Logo.write(Name);
  return {W, H};
}

#endif  // BENCH_SIFRA_SIFRA_BENCH_RUNS_H
