// The decomposition of a photo on a thread of its own, for the window: the preview (a reduced
// copy) first when the photo is larger than it, then the photo itself, each taken from the kept
// folders or decomposed into them, and read as the window reads a folder. What it finds or
// makes reaches the window through queued signals; cancelling stops it within the running fit
// (the converged solver, between its iterations) or after it (the capped solver) and leaves no
// partial folder.
#ifndef PHOTOWORKER_H
#define PHOTOWORKER_H

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "DecompositionCache.h"
#include "WindowGrids.h"

// One stage's result: the folder and its grids.
struct PhotoStage {
  std::string folder;
  bool preview = false;
  WindowGrids grids;
};

class PhotoWorker : public QObject {
  Q_OBJECT

 public:
  explicit PhotoWorker(std::shared_ptr<const DecompositionCache> cache, QObject* parent = nullptr);
  // Cancels and waits for the thread.
  ~PhotoWorker() override;

  // Starts on wish (preview ignored: the stages are chosen here), after cancelling a run that
  // is still going.
  void start(const DecompositionWish& wish);
  // Asks the run to stop (within the running fit, or after it with the capped solver);
  // stopped() follows.
  void cancel();
  // Cancels and waits for the thread to end.
  void stop();
  bool running() const { return running_; }

  // The stage stageReady() announced; empty when it was taken already.
  std::optional<PhotoStage> takeStage();
  // Decompositions run by this worker so far (a kept folder loaded does not count).
  int decompositionsRun() const { return runs_; }

 signals:
  // A stage starts decomposing ("preview" or "full") the picture of width x height.
  void decomposing(const QString& stage, int width, int height);
  void progress(int done, int fits, double seconds);
  void stageReady();
  void finished();
  void stopped();  // cancelled: nothing of the run is kept
  void failed(const QString& message);

 private:
  void run(DecompositionWish wish);

  std::shared_ptr<const DecompositionCache> cache_;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> running_{false};
  std::atomic<int> runs_{0};
  std::mutex mutex_;
  std::optional<PhotoStage> stage_;
};

#endif
