// sifra_threads_bench [--sifra PATH]... [--busy N] MODES CORES THREADS MEGAPIXELS...: the whole
// Sifra job on the image library's logo: picture (640 x 480) scaled to each size, once per thread
// count, each run pinned with taskset to the first T cores of CORES (e.g. "7-14" or "0,2,4,6");
// THREADS is a comma list (e.g. "1,2,4,8"), the first being the reference for the speed-up.
//   --sifra PATH  the program to run (default: this build's); given more than once, every thread
//                 count runs each program in turn, so that builds are compared side by side under
//                 the same load. The reference is the first program's first run.
//   --busy N      N processes that spin for the whole run, each pinned to one of the last N cores
//                 of CORES: a machine that other work shares.
// sifra_threads_bench [--sifra PATH]... --together K MODES MEGAPIXELS...: K default runs (no -j,
// no taskset) one after another, then K started together, for each program.
//
// Per run: wall time, speed-up over the reference, peak resident memory (bytes per pixel), and
// whether every grid file has the bytes of the reference run. The load average is printed
// beside each table.
#include <Magick++.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SifraBenchRuns.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

std::vector<int> ParseCores(const std::string& List) {
  std::vector<int> Cores;
  std::stringstream In(List);
  std::string Part;
  while (std::getline(In, Part, ',')) {
    const std::size_t Dash = Part.find('-');
    if (Dash == std::string::npos) {
      Cores.push_back(std::stoi(Part));
    } else {
      for (int c = std::stoi(Part.substr(0, Dash)); c <= std::stoi(Part.substr(Dash + 1)); ++c)
        Cores.push_back(c);
    }
  }
  return Cores;
}

std::string CoreList(const std::vector<int>& Cores, int Count) {
  std::string List;
  for (int i = 0; i < Count && i < static_cast<int>(Cores.size()); ++i)
    List += (i ? "," : "") + std::to_string(Cores[i]);
  return List;
}

// Whether Sifra takes a thread count on its command line (otherwise OMP_NUM_THREADS alone).
bool SifraTakesThreads(const std::string& Sifra) {
  const std::string Command = Sifra + " --help 2>/dev/null";
  FILE* P = popen(Command.c_str(), "r");
  if (!P) return false;
  std::string Text;
  char Buf[256];
  while (std::fgets(Buf, sizeof Buf, P)) Text += Buf;
  pclose(P);
  return Text.find("--threads") != std::string::npos;
}

struct Program {
  std::string Path;
  bool ThreadOption;
};

// The environment without OMP_NUM_THREADS, and with it set to Threads when Threads > 0.
struct Environment {
  std::vector<std::string> Env;
  std::vector<char*> Envp;
  explicit Environment(int Threads) {
    for (char** E = environ; *E; ++E)
      if (std::string(*E).rfind("OMP_NUM_THREADS=", 0) != 0) Env.push_back(*E);
    if (Threads > 0) Env.push_back("OMP_NUM_THREADS=" + std::to_string(Threads));
    for (std::string& E : Env) Envp.push_back(&E[0]);
    Envp.push_back(nullptr);
  }
};

// Runs taskset -c Cores Sifra [-j Threads] logo.png NumModes in Dir, console discarded.
ChildRun RunSifra(const fs::path& Dir, int NumModes, int Threads, const std::string& Cores,
                  const Program& Sifra) {
  std::vector<std::string> Words = {"taskset", "-c", Cores, Sifra.Path};
  if (Sifra.ThreadOption) Words.insert(Words.end(), {"-j", std::to_string(Threads)});
  Words.insert(Words.end(), {"logo.png", std::to_string(NumModes)});
  Environment Env(Threads);
  return RunTimed(Dir, Words, Env.Envp.data());
}

std::string Load() {
  std::ifstream In("/proc/loadavg");
  std::string One, Five;
  In >> One >> Five;
  return One + " " + Five;
}

// Processes that spin on the given cores until they are stopped.
class BusyLoops {
 public:
  explicit BusyLoops(const std::vector<int>& Cores) {
    for (int Core : Cores) {
      const pid_t Pid = fork();
      if (Pid == 0) {
        // Gone with the benchmark, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        cpu_set_t Set;
        CPU_ZERO(&Set);
        CPU_SET(Core, &Set);
        sched_setaffinity(0, sizeof Set, &Set);
        volatile unsigned long Spin = 0;
        for (;;) Spin = Spin + 1;
      }
      if (Pid > 0) Pids.push_back(Pid);
    }
  }
  ~BusyLoops() {
    for (pid_t Pid : Pids) kill(Pid, SIGKILL);
    for (pid_t Pid : Pids) waitpid(Pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> Pids;
};

// FNV-1a of every grid file, by name (not of the record, which holds the thread count and time).
std::map<std::string, std::uint64_t> Digests(const fs::path& Folder) {
  std::map<std::string, std::uint64_t> D;
  for (const auto& Entry : fs::directory_iterator(Folder)) {
    if (Entry.path().extension() != ".bin") continue;
    std::ifstream In(Entry.path(), std::ios::binary);
    std::uint64_t H = 1469598103934665603ull;
    char Buf[1 << 16];
    while (In.read(Buf, sizeof Buf) || In.gcount() > 0) {
      for (std::streamsize i = 0; i < In.gcount(); ++i)
        H = (H ^ static_cast<unsigned char>(Buf[i])) * 1099511628211ull;
    }
    D[Entry.path().filename().string()] = H;
  }
  return D;
}

void Bench(double MegaPixels, int NumModes, const std::vector<int>& Threads,
           const std::vector<int>& Cores, const std::vector<Program>& Programs) {
  const fs::path Dir = fs::temp_directory_path() / ("sifra_threads_" + std::to_string(getpid()));
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  const std::pair<int, int> Size = WriteScaledLogo((Dir / "logo.png").string(), MegaPixels);
  const int W = Size.first, H = Size.second;
  const long n = static_cast<long>(W) * H;
  std::printf("\n== logo: at %d x %d (%.2f Mpixel), %d modes, load %s\n", W, H, n / 1e6, NumModes,
              Load().c_str());
  std::printf(
      "program  threads  cores            seconds  speed-up  peak MiB  bytes/pixel  status  files"
      "  load\n");
  std::fflush(stdout);

  double Reference = 0;
  std::map<std::string, std::uint64_t> ReferenceFiles;
  for (std::size_t k = 0; k < Threads.size(); ++k) {
    const int T = Threads[k];
    const std::string Pinned = CoreList(Cores, T);
    for (std::size_t p = 0; p < Programs.size(); ++p) {
      fs::remove_all(Dir / "output");
      fs::create_directories(Dir / "output" / "BinData");
      const ChildRun Run = RunSifra(Dir, NumModes, T, Pinned, Programs[p]);
      const auto Files = Digests(Dir / "output" / "BinData");
      const bool First = k == 0 && p == 0;
      if (First) {
        Reference = Run.Seconds;
        ReferenceFiles = Files;
      }
      std::printf("%7zu  %7d  %-15s %8.2f  %8.2f  %8.1f  %11.0f  %6d  %-10s  %s\n", p + 1, T,
                  Pinned.c_str(), Run.Seconds, Reference / Run.Seconds, Run.PeakKiB / 1024.0,
                  Run.PeakKiB * 1024.0 / n, Run.Status,
                  First ? "reference" : (Files == ReferenceFiles ? "same bytes" : "DIFFERENT"),
                  Load().c_str());
      std::fflush(stdout);
    }
  }
  fs::remove_all(Dir);
}

// K default runs of each program, one after another and then started together, each in a
// folder of its own.
void Together(double MegaPixels, int NumModes, int K, const std::vector<Program>& Programs) {
  const fs::path Dir = fs::temp_directory_path() / ("sifra_together_" + std::to_string(getpid()));
  fs::remove_all(Dir);
  std::vector<fs::path> Dirs;
  std::pair<int, int> Size;
  for (int r = 0; r < K; ++r) {
    Dirs.push_back(Dir / std::to_string(r));
    fs::create_directories(Dirs.back());
    Size = WriteScaledLogo((Dirs.back() / "logo.png").string(), MegaPixels);
  }
  std::printf("\n== %d default runs, logo: at %d x %d, %d modes, load %s\n", K, Size.first,
              Size.second, NumModes, Load().c_str());
  std::printf("program  one after another  together  ratio  completed  load\n");
  Environment Env(0);
  auto Words = [&](const Program& Sifra) {
    return std::vector<std::string>{Sifra.Path, "logo.png", std::to_string(NumModes)};
  };
  auto Fresh = [&](const fs::path& D) {
    fs::remove_all(D / "output");
    fs::create_directories(D / "output" / "BinData");
  };
  for (std::size_t p = 0; p < Programs.size(); ++p) {
    double Sequential = 0;
    int Completed = 0;
    for (int r = 0; r < K; ++r) {
      Fresh(Dirs[r]);
      const ChildRun Run = RunTimed(Dirs[r], Words(Programs[p]), Env.Envp.data());
      Sequential += Run.Seconds;
      Completed += Run.Status == 255;
    }
    std::vector<ChildRun> Runs(K);
    std::vector<std::thread> Starters;
    const auto Start = std::chrono::steady_clock::now();
    for (int r = 0; r < K; ++r) Fresh(Dirs[r]);
    // RunTimed changes the working folder: each run goes through env -C instead.
    for (int r = 0; r < K; ++r)
      Starters.emplace_back([&, r] {
        std::vector<std::string> W = {"env", "-C", Dirs[r].string()};
        for (const std::string& Word : Words(Programs[p])) W.push_back(Word);
        Runs[r] = RunTimed(fs::current_path(), W, Env.Envp.data());
      });
    for (std::thread& T : Starters) T.join();
    const double Together =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    for (const ChildRun& Run : Runs) Completed += Run.Status == 255;
    std::printf("%7zu  %15.2f s  %6.2f s  %5.2f  %4d of %d  %s\n", p + 1, Sequential, Together,
                Together / Sequential, Completed, 2 * K, Load().c_str());
    std::fflush(stdout);
  }
  fs::remove_all(Dir);
}

std::vector<int> ParseThreads(const std::string& List) {
  std::vector<int> T;
  std::stringstream In(List);
  std::string Part;
  while (std::getline(In, Part, ',')) T.push_back(std::stoi(Part));
  return T;
}

}  // namespace

int main(int argc, char** argv) {
  Magick::InitializeMagick(argv[0]);
  std::vector<Program> Programs;
  int Busy = 0, Runs = 0;
  int a = 1;
  for (; a + 1 < argc && std::string(argv[a]).rfind("--", 0) == 0; a += 2) {
    const std::string Option = argv[a];
    if (Option == "--sifra") {
      Programs.push_back({argv[a + 1], false});
    } else if (Option == "--busy") {
      Busy = std::atoi(argv[a + 1]);
    } else if (Option == "--together") {
      Runs = std::atoi(argv[a + 1]);
    } else {
      break;
    }
  }
  if (argc - a < (Runs > 0 ? 2 : 4)) {
    std::fprintf(stderr,
                 "usage: %s [--sifra PATH]... [--busy N] MODES CORES THREADS MEGAPIXELS...\n"
                 "       %s [--sifra PATH]... --together K MODES MEGAPIXELS...\n",
                 argv[0], argv[0]);
    return 1;
  }
  if (Programs.empty()) Programs.push_back({SIFRA_EXE, false});
  for (std::size_t p = 0; p < Programs.size(); ++p) {
    Programs[p].ThreadOption = SifraTakesThreads(Programs[p].Path);
    std::printf("program %zu: Sifra %s; threads set by %s\n", p + 1, Programs[p].Path.c_str(),
                Programs[p].ThreadOption ? "-j and OMP_NUM_THREADS" : "OMP_NUM_THREADS");
  }
  const int NumModes = std::atoi(argv[a]);
  if (Runs > 0) {
    for (int i = a + 1; i < argc; ++i) Together(std::atof(argv[i]), NumModes, Runs, Programs);
    return 0;
  }
  const std::vector<int> Cores = ParseCores(argv[a + 1]);
  const std::vector<int> Threads = ParseThreads(argv[a + 2]);
  std::vector<int> BusyCores;
  for (int b = 0; b < Busy && b < static_cast<int>(Cores.size()); ++b)
    BusyCores.push_back(Cores[Cores.size() - 1 - b]);
  if (!BusyCores.empty()) {
    std::printf("busy loops on cores");
    for (int Core : BusyCores) std::printf(" %d", Core);
    std::printf("\n");
  }
  std::fflush(stdout);
  const BusyLoops Loops(BusyCores);
  for (int i = a + 3; i < argc; ++i) Bench(std::atof(argv[i]), NumModes, Threads, Cores, Programs);
  return 0;
}
