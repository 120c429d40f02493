// The equalizer's view at the sizes of real photos: from a slider change to the finished frame
// (recomposition of what is shown and its upload and drawing, up to glFinish) for pictures of
// 1, 12 and 24 megapixels with 6 modes, in a 1600 x 1000 view fitted and at 1:1, on 1, 2 and
// all threads; the full-resolution save at each size (exact recomposition and EXR file); and
// the memory of the reduced copies. Needs an X server with room for the view:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bin/kalvo_view_bench
// and, for the figures on two cores, taskset -c 0,1 in front.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QtTest>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FastRecompose.h"
#include "FpTraps.h"
#include "Image/EXR_IO.h"
#include "MyViewer.h"
#include "PreviewRecomposer.h"
#include "Recompose.h"
#include "ToneHistogram.h"

namespace {

constexpr int kModes = 6;

struct Picture {
  int w, h;
  std::vector<std::vector<float>> planes;  // 6 modes, then R/L, G/L, B/L
  PlaneSet full;
  std::unique_ptr<PreviewRecomposer> preview;
  double copiesSeconds = 0;
};

// A picture of mp megapixels, 4:3 (3:2 at 24 MP, as camera sensors), made once.
Picture& Get(int mp) {
  static std::map<int, std::unique_ptr<Picture>> cache;
  auto& slot = cache[mp];
  if (slot) return *slot;
  slot.reset(new Picture);
  Picture& p = *slot;
  p.w = mp == 1 ? 1152 : mp == 12 ? 4000 : 6000;
  p.h = mp == 1 ? 864 : mp == 12 ? 3000 : 4000;
  const std::size_t n = static_cast<std::size_t>(p.w) * p.h;
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> fine(-0.3f, 0.3f), coarse(-2.0f, 0.5f), ratio(0.2f, 1.8f);
  p.planes.resize(kModes + 3);
  for (int i = 0; i < kModes + 3; ++i) {
    p.planes[i].resize(n);
    for (auto& v : p.planes[i])
      v = i < kModes - 1 ? fine(gen) : i == kModes - 1 ? coarse(gen) : ratio(gen);
  }
  p.full.w = p.w;
  p.full.h = p.h;
  for (int k = 0; k < kModes; ++k) p.full.modes.push_back(p.planes[k].data());
  for (int c = 0; c < 3; ++c) p.full.ratios[c] = p.planes[kModes + c].data();
  const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
  const auto t0 = std::chrono::steady_clock::now();
  p.preview.reset(new PreviewRecomposer(p.full, 2.2f, FrameThreads(n)));
  p.copiesSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return p;
}

unsigned Threads(int64_t arg) { return arg == 0 ? FrameThreads(~std::size_t(0)) : unsigned(arg); }

// range(0): megapixels; range(1): 0 fitted, 1 at 1:1; range(2): threads (0: all the process
// may use); range(3), when given and 1: the histogram of every frame and the clipping view, as
// the window makes them.
void BM_SliderToFrame(benchmark::State& state) {
  const bool histogram = state.range(3) == 1;
  Picture& p = Get(int(state.range(0)));
  const unsigned threads = Threads(state.range(2));
  std::vector<float> coefs(kModes, 1.0f);
  MyViewer view(nullptr, p.w, p.h, nullptr);
  view.setFixedSize(1600, 1000);
  int painted = 0;
  double recomposing = 0;  // seconds in the recomposition alone
  view.setFrameSource([&](const ViewTransform& t, PreviewFrame& frame) {
    ++painted;
    const auto t0 = std::chrono::steady_clock::now();
    const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
    p.preview->Render(t, coefs, false, ShowEqualized, frame, threads);
    if (histogram) {
      benchmark::DoNotOptimize(HistogramOfBytes(frame.rgba.data(), frame.rect.Count()));
      MarkClipping(frame.rgba.data(), frame.rect.Count());
    }
    recomposing += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  });
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) {
    state.SkipWithError("the view was not shown");
    return;
  }
  if (state.range(1) == 0)
    view.fitView();
  else
    view.oneToOne();
  QTest::qWait(50);
  int step = 0;
  painted = 0;
  recomposing = 0;
  for (auto _ : state) {
    coefs[0] = (++step % 2) ? 2.5f : 1.0f;  // the finest mode's slider moved
    const int before = painted;
    view.invalidateFrame();  // what the window does on a slider change
    // The event loop runs until the view has drawn the new frame, as it does for a user.
    while (painted == before) QApplication::processEvents(QEventLoop::AllEvents);
    view.makeCurrent();
    glFinish();
    view.doneCurrent();
  }
  if (painted < state.iterations()) state.SkipWithError("a repaint drew no new frame");
  const PreviewFrame& f = view.frame();
  state.counters["threads"] = threads;
  state.counters["recompose_ms"] = 1e3 * recomposing / painted;
  state.counters["level"] = f.level;
  state.counters["frame_Mpx"] = f.rect.Count() / 1e6;
  state.counters["scale"] = view.view().Scale();
}

// The share of the drawing alone: the view redrawn with the frame it has (no recomposition, no
// upload), for a picture of range(0) megapixels, fitted. Software OpenGL under Xvfb draws and
// composes the 1600 x 1000 view on the CPU.
void BM_RedrawOnly(benchmark::State& state) {
  Picture& p = Get(int(state.range(0)));
  const std::vector<float> coefs(kModes, 1.0f);
  MyViewer view(nullptr, p.w, p.h, nullptr);
  view.setFixedSize(1600, 1000);
  view.setFrameSource([&](const ViewTransform& t, PreviewFrame& frame) {
    const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
    p.preview->Render(t, coefs, false, ShowEqualized, frame, FrameThreads(1 << 30));
  });
  int swapped = 0;
  QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] { ++swapped; });
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) {
    state.SkipWithError("the view was not shown");
    return;
  }
  QTest::qWait(50);
  for (auto _ : state) {
    const int before = swapped;
    view.update();
    while (swapped == before) QApplication::processEvents(QEventLoop::AllEvents);
    view.makeCurrent();
    glFinish();
    view.doneCurrent();
  }
}

void BM_FullSave(benchmark::State& state) {
  Picture& p = Get(int(state.range(0)));
  const std::size_t n = static_cast<std::size_t>(p.w) * p.h;
  const unsigned threads = Threads(state.range(1));
  std::vector<float> pix(4 * n);
  RecomposeInput in;
  in.modes = p.full.modes;
  for (int c = 0; c < 3; ++c) in.ratios[c] = p.full.ratios[c];
  in.n = n;
  const std::vector<float> coefs = {2.5f, 1, 1, 1, 1, 1};
  const std::string name = QDir::tempPath().toStdString() + "/kalvo_view_bench.exr";
  for (auto _ : state) {
    {
      const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
      Recompose(in, coefs, false, 2.2f, ShowEqualized, pix.data(), threads);
    }
    t_EXR_IO<float>::SaveEXR(name.c_str(), p.w, p.h, pix.data(), 4);
  }
  std::remove(name.c_str());
  state.counters["threads"] = threads;
}

void BM_ReducedCopies(benchmark::State& state) {
  Picture& p = Get(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(p.preview.get());
  const double loaded = (kModes + 3.0) * p.w * p.h * sizeof(float);
  state.counters["copies_MB"] = p.preview->Copies().Bytes() / 1e6;
  state.counters["loaded_planes_MB"] = loaded / 1e6;
  state.counters["copies_over_loaded"] = p.preview->Copies().Bytes() / loaded;
  state.counters["made_at_load_s"] = p.copiesSeconds;
  state.counters["levels"] = p.preview->Copies().Levels();
}

void SliderArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"MP", "one_to_one", "threads", "histogram"});
  for (int mp : {1, 12, 24})
    for (int oneToOne : {0, 1})
      for (int threads : {1, 2, 0}) b->Args({mp, oneToOne, threads, 0});
  // The histogram's share at 12 MP on two threads.
  for (int oneToOne : {0, 1}) b->Args({12, oneToOne, 2, 1});
}

BENCHMARK(BM_ReducedCopies)->ArgName("MP")->Arg(1)->Arg(12)->Arg(24)->Iterations(1);
BENCHMARK(BM_SliderToFrame)->Apply(SliderArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawOnly)->ArgName("MP")->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullSave)
    ->ArgNames({"MP", "threads"})
    ->Args({1, 0})
    ->Args({12, 0})
    ->Args({24, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
