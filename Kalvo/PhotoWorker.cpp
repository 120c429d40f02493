/*
 * Runs one wish at a time on a second thread and hands results back through a single slot guarded
 * by mutex_. run() goes through at most two stages, preview then full, and fills the slot before
 * emitting stageReady(), after which takeStage() empties it. cancel_ carries the stop request into
 * the thread, and a run ends with one of finished(), stopped() or failed().
 */
#include "PhotoWorker.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "FpTraps.h"
#include "ReducedPicture.h"

PhotoWorker::PhotoWorker(std::shared_ptr<const DecompositionCache> cache, QObject* parent)
    : QObject(parent), cache_(std::move(cache)) {}

PhotoWorker::~PhotoWorker() { stop(); }

void PhotoWorker::start(const DecompositionWish& wish) {
  // The old thread must be joined before cancel_ is cleared, or it would miss its cancellation;
  // assigning over a joinable std::thread would also terminate the program.
  stop();
  cancel_ = false;
  running_ = true;
  thread_ = std::thread(&PhotoWorker::run, this, wish);
}

void PhotoWorker::cancel() { cancel_ = true; }

void PhotoWorker::stop() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

std::optional<PhotoStage> PhotoWorker::takeStage() {
  const std::lock_guard<std::mutex> hold(mutex_);
  std::optional<PhotoStage> stage = std::move(stage_);
  // A moved-from optional still holds a value, so without the reset a second call would return a
  // hollow stage.
  stage_.reset();
  return stage;
}

void PhotoWorker::run(DecompositionWish wish) {
  // The decomposer's arithmetic runs with the traps on, as in its own program.
  EnableFpTraps();
  try {
    const std::pair<int, int> size = PictureSize(wish.photo);
    wish.preview = false;
    const bool kept = !cache_->kept(wish).empty();
    const bool reduced = PreviewWorthIt(size.first, size.second);
    for (const bool preview : {true, false}) {
      // With the full decomposition already kept, the preview is skipped.
      if (preview && (kept || !reduced)) continue;
      wish.preview = preview;
      DecompositionProgress hooks;
      hooks.cancel = &cancel_;
      hooks.starting = [&] {
        ++runs_;
        const double shrink =
            preview ? double(kPreviewSide) / std::max(size.first, size.second) : 1.0;
        emit decomposing(preview ? QStringLiteral("preview") : QStringLiteral("full"),
                         int(size.first * shrink + 0.5), int(size.second * shrink + 0.5));
      };
      hooks.report = [this](int done, int fits, double seconds) {
        emit progress(done, fits, seconds);
      };
      PhotoStage stage;
      stage.folder = cache_->obtain(wish, hooks);
      stage.preview = preview;
      stage.grids = ReadWindowGrids(stage.folder);
      // Catches a cancel that arrived while the grids were being read, so that stage is not
      // announced.
      if (cancel_) throw DecompositionCancelled();
      {
        const std::lock_guard<std::mutex> hold(mutex_);
        // A preview not yet taken is replaced here by the full stage.
        stage_ = std::move(stage);
      }
      emit stageReady();
    }
    running_ = false;
    emit finished();
  } catch (const DecompositionCancelled&) {
    running_ = false;
    emit stopped();
  } catch (const std::exception& e) {
    running_ = false;
    emit failed(QString::fromLocal8Bit(e.what()));
  }
}
