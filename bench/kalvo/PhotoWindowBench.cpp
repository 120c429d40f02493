// The photo window's timings as a user meets them: the window that `Kalvo photo.jpg` opens, on a
// JPEG made from the image library's wizard: at the chosen size, with an empty cache (a
// temporary XDG_CACHE_HOME) and the program's defaults (4 modes, the converged solver, every
// thread). Prints the seconds from the start to the first picture shown, to the preview's
// decomposition drawn (the sliders work from then on) and to the full decomposition drawn.
//   S="-screen 0 1280x1024x24"
//   taskset -c 8-9 xvfb-run -a -s "$S" build/bin/photo_window_bench --megapixels 12
// Only --megapixels (default 1); the cores are chosen by taskset.
#include <sched.h>

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "CacheLimit.h"
#include "DecompositionCache.h"
#include "FpTraps.h"
#include "HeadlessApply.h"
#include "KalvoWidget.h"
#include "MyViewer.h"
#include "PhotoWindow.h"
#include "PhotoWorker.h"
#include "ReducedPicture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wizard: at about megapixels million pixels, 3:2, as a JPEG of quality 92. Made by a child
// process: the image library's pixel loops would leave a team of OpenMP threads to this
// process's main thread, which Kalvo's own start does not have, and with two teams the OpenMP
// runtime waits in the kernel instead of spinning, which slows the decomposition down.
std::pair<int, int> WritePhoto(const std::string& file, double megapixels) {
  const int width = static_cast<int>(std::lround(std::sqrt(megapixels * 1e6 * 1.5)));
  const int height = static_cast<int>(std::lround(width / 1.5));
  const std::string command = "convert wizard: -resize " + std::to_string(width) + "x" +
                              std::to_string(height) + "! -quality 92 '" + file + "'";
  if (std::system(command.c_str()) != 0) return {0, 0};
  return {width, height};
}

// Notes when the window first paints its photo, and when the view of each equalizer it puts up
// has drawn its first frame (the events are handled here, so that the time is taken after the
// drawing). The window may draw an equalizer's first frame before it says it is shown.
class Stopwatch : public QObject {
 public:
  Stopwatch(PhotoWindow& window, Clock::time_point start) : window_(window), start_(start) {}

  double picture = -1;
  double preview = -1;
  double full = -1;
  bool previewMade = false;

  // The window shows the preview's or the full decomposition now.
  void shown(bool isPreview) {
    previewMade = previewMade || isPreview;
    waitingFor_ = window_.equalizer()->findChild<MyViewer*>();
    waitingForPreview_ = isPreview;
    const auto drawn = firstFrames_.find(waitingFor_);
    if (drawn != firstFrames_.end()) take(drawn->second);
    firstFrames_.clear();
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    if (picture < 0) {
      const auto* label = qobject_cast<QLabel*>(object);
      if (label && label->window() == &window_ && !label->pixmap(Qt::ReturnByValue).isNull()) {
        object->event(event);
        picture = Since();
        return true;
      }
    }
    if (qobject_cast<MyViewer*>(object) && !firstFrames_.count(object)) {
      object->event(event);
      if (object == waitingFor_)
        take(Since());
      else
        firstFrames_[object] = Since();
      return true;
    }
    return false;
  }

 private:
  double Since() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  void take(double seconds) {
    waitingFor_ = nullptr;
    (waitingForPreview_ ? preview : full) = seconds;
    if (!waitingForPreview_) QApplication::quit();
  }

  PhotoWindow& window_;
  Clock::time_point start_;
  QObject* waitingFor_ = nullptr;
  bool waitingForPreview_ = false;
  std::map<QObject*, double> firstFrames_;
};

int Cores() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

int Usage() {
  std::cerr << "usage: photo_window_bench [--megapixels N]  (N > 0, default 1)" << std::endl;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  EnableFpTraps();
  double megapixels = 1.0;
  if (argc == 3 && std::string(argv[1]) == "--megapixels") {
    char* end = nullptr;
    megapixels = std::strtod(argv[2], &end);
    if (*end != '\0' || !(megapixels > 0) || megapixels > 100) return Usage();
  } else if (argc != 1) {
    return Usage();
  }

  InitializeImageLibrary();
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  // An empty cache, and no configuration of the user's to change its limit.
  setenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit().constData(), 1);
  setenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
  const std::string photo = dir.filePath(QStringLiteral("photo.jpg")).toStdString();
  std::pair<int, int> size;
  size = WritePhoto(photo, megapixels);
  if (size.first == 0) {
    std::cerr << "cannot make the photo " << photo << " with convert" << std::endl;
    return 1;
  }

  // From here on as Kalvo photo.jpg does it.
  const Clock::time_point start = Clock::now();
  const HeadlessRequest defaults;
  const DecompositionWish wish = PhotoWish(photo, defaults.modes, defaults.solver);
  auto cache = std::make_shared<const DecompositionCache>(
      DefaultCacheFolder(), CacheLimit(defaults.cacheLimit, ConfigurationFile()));
  int app_argc = 1;
  QApplication application(app_argc, argv);
  const ScopedFpTraps eventLoop(0);
  PhotoWindow window(cache, photo, wish.modes, wish.solver);
  Stopwatch watch(window, start);
  application.installEventFilter(&watch);
  QObject::connect(&window, &PhotoWindow::decompositionShown, &window,
                   [&](const QString&, bool preview) { watch.shown(preview); });
  int status = 0;
  // From the worker's thread: queued to this one.
  QObject::connect(
      &window.worker(), &PhotoWorker::failed, &window,
      [&](const QString& message) {
        std::cerr << "photo_window_bench: " << message.toLocal8Bit().constData() << std::endl;
        status = 1;
        QApplication::quit();
      },
      Qt::QueuedConnection);
  window.show();
  application.exec();
  if (status != 0) return status;

  std::printf("photo: %d x %d (%.2f MP), %d modes, %s solver, %d cores\n", size.first, size.second,
              size.first * size.second / 1e6, wish.modes, wish.solver.c_str(), Cores());
  std::printf("first picture shown:           %8.2f s\n", watch.picture);
  if (watch.previewMade)
    std::printf("preview decomposition drawn:   %8.2f s\n", watch.preview);
  else
    std::printf("preview decomposition drawn:   none (the photo is no larger than the preview)\n");
  std::printf("full decomposition drawn:      %8.2f s\n", watch.full);
  return 0;
}
