// sifra_threads_bench MODES CORES THREADS MEGAPIXELS...: the whole Sifra job on the image
// library's logo: picture (640 x 480) scaled to each size, once per thread count, each run pinned
// with taskset to the first T cores of CORES (e.g. "7-14" or "0,2,4,6"); THREADS is a comma list
// (e.g. "1,2,4,8"), the first being the reference for the speed-up.
//
// Per run: wall time, speed-up over the reference, peak resident memory (bytes per pixel), and
// whether every grid file has the bytes of the reference run.
#include <Magick++.h>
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
bool SifraTakesThreads() {
  const std::string Command = std::string(SIFRA_EXE) + " --help 2>/dev/null";
  FILE* P = popen(Command.c_str(), "r");
  if (!P) return false;
  std::string Text;
  char Buf[256];
  while (std::fgets(Buf, sizeof Buf, P)) Text += Buf;
  pclose(P);
  return Text.find("--threads") != std::string::npos;
}

// Runs taskset -c Cores Sifra [-j Threads] logo.png NumModes in Dir, console discarded.
ChildRun RunSifra(const fs::path& Dir, int NumModes, int Threads, const std::string& Cores,
                  bool ThreadOption) {
  std::vector<std::string> Words = {"taskset", "-c", Cores, SIFRA_EXE};
  if (ThreadOption) Words.insert(Words.end(), {"-j", std::to_string(Threads)});
  Words.insert(Words.end(), {"logo.png", std::to_string(NumModes)});
  std::vector<std::string> Env;
  for (char** E = environ; *E; ++E)
    if (std::string(*E).rfind("OMP_NUM_THREADS=", 0) != 0) Env.push_back(*E);
  Env.push_back("OMP_NUM_THREADS=" + std::to_string(Threads));
  std::vector<char*> Envp;
  for (std::string& E : Env) Envp.push_back(&E[0]);
  Envp.push_back(nullptr);

  return RunTimed(Dir, Words, Envp.data());
}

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
           const std::vector<int>& Cores, bool ThreadOption) {
  const fs::path Dir = fs::temp_directory_path() / ("sifra_threads_" + std::to_string(getpid()));
  fs::remove_all(Dir);
  fs::create_directories(Dir);
  const std::pair<int, int> Size = WriteScaledLogo((Dir / "logo.png").string(), MegaPixels);
  const int W = Size.first, H = Size.second;
  const long n = static_cast<long>(W) * H;
  std::printf("\n== logo: at %d x %d (%.2f Mpixel), %d modes\n", W, H, n / 1e6, NumModes);
  std::printf(
      "threads  cores            seconds  speed-up  peak MiB  bytes/pixel  status  files\n");
  std::fflush(stdout);

  double Reference = 0;
  std::map<std::string, std::uint64_t> ReferenceFiles;
  for (std::size_t k = 0; k < Threads.size(); ++k) {
    const int T = Threads[k];
    const std::string Pinned = CoreList(Cores, T);
    fs::remove_all(Dir / "output");
    fs::create_directories(Dir / "output" / "BinData");
    const ChildRun Run = RunSifra(Dir, NumModes, T, Pinned, ThreadOption);
    const auto Files = Digests(Dir / "output" / "BinData");
    if (k == 0) {
      Reference = Run.Seconds;
      ReferenceFiles = Files;
    }
    std::printf("%7d  %-15s %8.2f  %8.2f  %8.1f  %11.0f  %6d  %s\n", T, Pinned.c_str(), Run.Seconds,
                Reference / Run.Seconds, Run.PeakKiB / 1024.0, Run.PeakKiB * 1024.0 / n, Run.Status,
                k == 0 ? "reference" : (Files == ReferenceFiles ? "same bytes" : "DIFFERENT"));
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
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s MODES CORES THREADS MEGAPIXELS...\n", argv[0]);
    return 1;
  }
  const int NumModes = std::atoi(argv[1]);
  const std::vector<int> Cores = ParseCores(argv[2]);
  const std::vector<int> Threads = ParseThreads(argv[3]);
  const bool ThreadOption = SifraTakesThreads();
  std::printf("Sifra %s; threads set by %s\n", SIFRA_EXE,
              ThreadOption ? "-j and OMP_NUM_THREADS" : "OMP_NUM_THREADS");
  for (int i = 4; i < argc; ++i) Bench(std::atof(argv[i]), NumModes, Threads, Cores, ThreadOption);
  return 0;
}
