// The window on a photo: shows the photo at once, decomposes it on a worker thread (a preview
// first when the photo is large) with a progress bar, a Cancel button and a mode-count chooser,
// and puts the equalizer on each decomposition as it arrives, keeping the gains, the undo
// history and the part of the photo shown. Photos come from the command line, "Open photo..."
// and files dropped on the window; "Clear cache" empties the kept decompositions.
#ifndef PHOTOWINDOW_H
#define PHOTOWINDOW_H

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "DecompositionCache.h"
#include "KalvoSettings.h"

class KalvoWidget;
class PhotoWorker;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;

class PhotoWindow : public QWidget {
  Q_OBJECT

 public:
  // modes and solver as for the headless run; photo may be empty (nothing opened yet).
  PhotoWindow(std::shared_ptr<const DecompositionCache> cache, const std::string& photo, int modes,
              const std::string& solver);
  ~PhotoWindow() override;

  // The status line: what is shown and what is being done.
  QString statusText() const;
  // The equalizer on the shown decomposition, or null while only the photo is shown.
  KalvoWidget* equalizer() const { return equalizer_; }
  // The folder of the shown decomposition; "" while there is none.
  const std::string& shownFolder() const { return shownFolder_; }
  bool showingPreview() const { return showingPreview_; }
  bool photoShown() const;
  const PhotoWorker& worker() const { return *worker_; }

 signals:
  // A decomposition is shown now, the preview's or the photo's own.
  void decompositionShown(const QString& folder, bool preview);

 public slots:
  void openPhoto(const QString& file);
  void askForPhoto();
  void cancelDecomposition();
  void clearCache();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void decompose();
  void takeStage();
  void setStatus(const QString& text);

  std::shared_ptr<const DecompositionCache> cache_;
  std::string photo_;
  std::string solver_;
  PhotoWorker* worker_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLabel* photoView_ = nullptr;
  KalvoWidget* equalizer_ = nullptr;
  QSpinBox* modes_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* times_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QLabel* status_ = nullptr;
  std::string shownFolder_;
  bool showingPreview_ = false;
  QString stage_;
};

#endif
