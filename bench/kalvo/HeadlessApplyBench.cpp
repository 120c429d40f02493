// Headless apply of a 12-megapixel decomposition with 6 modes (4000 x 3000, 9 grid files of
// 96 MB) to 16-bit TIFF and to JPEG, split into its stages: reading the grid files, recomposing,
// quantizing, encoding (ImageMagick) and writing; the plain read of the same files once as the
// yardstick; and the whole run in a child process with its peak resident memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AtomicFile.h"
#include "DecompositionFiles.h"
#include "DecompositionLoad.h"
#include "FpTraps.h"
#include "ImageExport.h"
#include "Recompose.h"

namespace {

const std::int32_t kRows = 3000;
const std::int32_t kCols = 4000;
const int kModes = 6;

// The decomposition's folder, made once per process and removed at exit.
class Fixture {
 public:
  static Fixture& Get() {
    static Fixture f;
    return f;
  }
  const std::string& Folder() const { return _folder; }
  std::vector<std::string> Files() const {
    std::vector<std::string> f = {_folder + "/RbyL.bin", _folder + "/GbyL.bin",
                                  _folder + "/BbyL.bin"};
    for (int k = 0; k < kModes; ++k) f.push_back(_folder + "/LumOut_" + std::to_string(k) + ".bin");
    return f;
  }
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(_root, ec);
  }

 private:
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvo_bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    _root = pattern;
    _folder = _root + "/BinData";
    std::filesystem::create_directory(_folder);
    // Smooth fields with some texture, as a decomposition of a photograph has: ratios near 1,
    // modes that sum to the log of a luminance in (0, 1].
    const bool written = WriteDecompositionFiles(
        _folder, kRows, kCols, kModes,
        [](int ch, int r, int c) {
          return 0.8 + 0.2 * ch + 0.1 * std::sin(0.01 * r + 0.013 * c + ch);
        },
        [](int k, int r, int c) {
          const double scale = 0.05 * (k + 1), freq = 0.5 / (1 << k);
          return (k == kModes - 1 ? -1.0 : 0.0) + scale * std::sin(freq * r) * std::cos(freq * c);
        });
    if (!written) std::abort();
  }
  std::string _root, _folder;
};

const std::vector<float> kGains = {1.5f, 1.2f, 1.0f, 0.8f, 1.0f, 0.9f};
const std::size_t kPixels = static_cast<std::size_t>(kRows) * kCols;

unsigned AllThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The yardstick: every grid file's bytes read once, one file after the other (range(0) 0), or
// the files spread over all threads (range(0) 1) as the loader does.
void BM_ReadGridFilesOnce(benchmark::State& state) {
  const auto files = Fixture::Get().Files();
  const std::size_t bytes = 8 + kPixels * sizeof(double);
  const std::size_t t = state.range(0) == 0 ? 1 : std::min<std::size_t>(AllThreads(), files.size());
  std::vector<std::vector<char>> bufs(t, std::vector<char>(bytes));
  for (auto _ : state) {
    std::vector<std::thread> pool;
    for (std::size_t w = 0; w < t; ++w)
      pool.emplace_back([&, w] {
        for (std::size_t i = w; i < files.size(); i += t) {
          std::ifstream in(files[i], std::ios::binary);
          in.read(bufs[w].data(), static_cast<std::streamsize>(bytes));
          benchmark::DoNotOptimize(bufs[w].data());
        }
      });
    for (auto& th : pool) th.join();
  }
  SetBytes(state, files.size() * bytes);
  state.counters["threads"] = static_cast<double>(t);
}

void BM_LoadDecomposition(benchmark::State& state) {
  const std::string folder = Fixture::Get().Folder();
  for (auto _ : state) {
    LoadedDecomposition d = LoadDecomposition(folder, AllThreads());
    benchmark::DoNotOptimize(d.modes.back().get());
  }
  state.counters["threads"] = AllThreads();
}

// Loaded once for the later stages.
const LoadedDecomposition& Loaded() {
  static const LoadedDecomposition d = LoadDecomposition(Fixture::Get().Folder(), AllThreads());
  return d;
}
std::vector<float>& Picture() {
  static std::vector<float> pix = [] {
    std::vector<float> p(4 * kPixels);
    Recompose(Loaded().Input(), kGains, false, 2.2f, ShowEqualized, p.data(),
              RecomposeThreads(kPixels));
    return p;
  }();
  return pix;
}

void BM_Recompose(benchmark::State& state) {
  const RecomposeInput in = Loaded().Input();
  std::vector<float> pix(4 * kPixels);
  const unsigned threads = RecomposeThreads(kPixels);
  for (auto _ : state) {
    const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
    Recompose(in, kGains, false, 2.2f, ShowEqualized, pix.data(), threads);
    benchmark::DoNotOptimize(pix.data());
  }
  state.counters["threads"] = threads;
}

void BM_Quantize(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const unsigned threads = RecomposeThreads(kPixels);
  for (auto _ : state) {
    QuantizedPicture q = Quantize(kCols, kRows, Picture().data(), depth, threads);
    benchmark::DoNotOptimize(q.samples.data());
  }
  state.counters["threads"] = threads;
}

ExportOptions Options(ImageFormat f) {
  ExportOptions o;
  o.format = f;
  o.depth = f == ImageFormat::Tiff ? 16 : 8;
  return o;
}

const QuantizedPicture& Quantized(int depth) {
  static const QuantizedPicture q8 = Quantize(kCols, kRows, Picture().data(), 8, AllThreads());
  static const QuantizedPicture q16 = Quantize(kCols, kRows, Picture().data(), 16, AllThreads());
  return depth == 16 ? q16 : q8;
}

// range(0): 0 TIFF 16-bit, 1 JPEG.
void BM_Encode(benchmark::State& state) {
  const ExportOptions o = Options(state.range(0) == 0 ? ImageFormat::Tiff : ImageFormat::Jpeg);
  const QuantizedPicture& q = Quantized(o.depth);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const EncodedPicture b = EncodePicture(q, o);
    bytes = b.Size();
    benchmark::DoNotOptimize(b.Data());
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Write(benchmark::State& state) {
  const ExportOptions o = Options(state.range(0) == 0 ? ImageFormat::Tiff : ImageFormat::Jpeg);
  const EncodedPicture b = EncodePicture(Quantized(o.depth), o);
  const std::string name =
      Fixture::Get().Folder() + (state.range(0) == 0 ? "/../o.tif" : "/../o.jpg");
  for (auto _ : state) WriteFileWhole(name, b.Data(), b.Size());
  SetBytes(state, b.Size());
  std::remove(name.c_str());
}

// The whole run: the Kalvo program with -o, started afresh each time, so that its peak resident
// memory (peak_MB) is the program's own.
void BM_HeadlessApply(benchmark::State& state) {
  const std::string folder = Fixture::Get().Folder();
  const std::string output = folder + (state.range(0) == 0 ? "/../run.tif" : "/../run.jpg");
  std::ostringstream gains;
  for (std::size_t k = 0; k < kGains.size(); ++k) gains << (k ? "," : "") << kGains[k];
  const std::vector<std::string> args = {"Kalvo",     "-p",      folder,
                                         "-o",        output,    "-c",
                                         gains.str(), "--depth", state.range(0) == 0 ? "16" : "8"};
  long peakKiB = 0;
  for (auto _ : state) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (!std::freopen("/dev/null", "w", stdout)) _exit(101);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(KALVO_BIN, argv.data());
      _exit(102);
    }
    int status = 0;
    struct rusage use;
    wait4(pid, &status, 0, &use);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("Kalvo -o failed");
    peakKiB = std::max(peakKiB, use.ru_maxrss);
  }
  state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
  std::remove(output.c_str());
}

// Every stage in wall-clock milliseconds.
void InMilliseconds(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The stages that write a file: 16-bit TIFF (jpeg:0) and JPEG (jpeg:1).
void TiffAndJpeg(benchmark::internal::Benchmark* b) {
  b->ArgName("jpeg")->Arg(0)->Arg(1)->Apply(InMilliseconds);
}

// First: a child forked later from this process would count the stages' arrays resident here
// in its peak memory before it starts the program.
BENCHMARK(BM_HeadlessApply)->Apply(TiffAndJpeg)->Iterations(3);
BENCHMARK(BM_ReadGridFilesOnce)
    ->ArgName("parallel")
    ->Arg(0)
    ->Arg(1)
    ->Apply(InMilliseconds)
    ->Iterations(5);
BENCHMARK(BM_LoadDecomposition)->Apply(InMilliseconds)->Iterations(5);
BENCHMARK(BM_Recompose)->Apply(InMilliseconds)->Iterations(5);
BENCHMARK(BM_Quantize)->ArgName("depth")->Arg(16)->Arg(8)->Apply(InMilliseconds)->Iterations(5);
BENCHMARK(BM_Encode)->Apply(TiffAndJpeg)->Iterations(3);
BENCHMARK(BM_Write)->Apply(TiffAndJpeg)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
