/*
 * Shows a photo at once and swaps in an equalizer page as decompositions of it arrive from a
 * background worker. Opening a file or changing the mode count ends in decompose(), which hands
 * the worker a wish. The worker answers through queued signals that drive the bar and the status
 * line, and takeStage() collects the grids when a stage is ready. The photo page stays in the
 * stack throughout. A new stage of the same photo inherits the edits of the equalizer it replaces,
 * while opening another photo drops that equalizer first.
 */
#include "PhotoWindow.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "KalvoWidget.h"
#include "PhotoWorker.h"
#include "ReducedPicture.h"

namespace {

// Minutes and two-digit seconds, rounded to the nearest second: 125.4 gives "2:05". Minutes run on
// past an hour, so 3725 gives "62:05".
QString Seconds(double s) {
  const long whole = std::lround(s);
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar('0'));
}

}  // namespace

PhotoWindow::PhotoWindow(std::shared_ptr<const DecompositionCache> cache, const std::string& photo,
                         int modes, const std::string& solver)
    : cache_(std::move(cache)), solver_(solver) {
  setAcceptDrops(true);
  worker_ = new PhotoWorker(cache_, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(3, 3, 3, 3);
  column->setSpacing(2);
  auto* tools = new QHBoxLayout;
  auto* open = new QPushButton(QStringLiteral("Open photo..."), this);
  tools->addWidget(open);
  tools->addWidget(new QLabel(QStringLiteral("Modes"), this));
  modes_ = new QSpinBox(this);
  // This limit holds until a photo is opened; openPhoto() then sets the range from the picture's
  // size.
  modes_->setRange(1, modes);
  modes_->setValue(modes);
  tools->addWidget(modes_);
  auto* clear = new QPushButton(QStringLiteral("Clear cache"), this);
  tools->addWidget(clear);
  tools->addStretch(1);
  column->addLayout(tools);

  pages_ = new QStackedWidget(this);
  photoView_ = new QLabel(this);
  photoView_->setAlignment(Qt::AlignCenter);
  photoView_->setMinimumSize(320, 240);
  pages_->addWidget(photoView_);
  column->addWidget(pages_, 1);

  auto* work = new QHBoxLayout;
  bar_ = new QProgressBar(this);
  // A range of 0 to 1 draws an idle, empty bar; a range of 0 to 0 would make Qt show its moving
  // busy indicator.
  bar_->setRange(0, 1);
  bar_->setValue(0);
  work->addWidget(bar_, 1);
  times_ = new QLabel(this);
  work->addWidget(times_);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setEnabled(false);
  work->addWidget(cancel_);
  column->addLayout(work);
  status_ = new QLabel(this);
  column->addWidget(status_);

  connect(open, &QPushButton::clicked, this, &PhotoWindow::askForPhoto);
  connect(clear, &QPushButton::clicked, this, &PhotoWindow::clearCache);
  connect(cancel_, &QPushButton::clicked, this, &PhotoWindow::cancelDecomposition);
  connect(modes_, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { decompose(); });
  // The worker's signals come from its thread: queued, so the window is touched only here.
  connect(
      worker_, &PhotoWorker::decomposing, this,
      [this](const QString& stage, int width, int height) {
        stage_ = stage;
        bar_->setRange(0, 1);
        bar_->setValue(0);
        setStatus(QStringLiteral("Decomposing the %1 (%2 x %3, %4 modes)...")
                      .arg(stage == QLatin1String("preview") ? QStringLiteral("preview")
                                                             : QStringLiteral("full photo"))
                      .arg(width)
                      .arg(height)
                      .arg(modes_->value()));
      },
      Qt::QueuedConnection);
  connect(
      worker_, &PhotoWorker::progress, this,
      [this](int done, int fits, double seconds) {
        bar_->setRange(0, fits);
        bar_->setValue(done);
        // The mean time of the fits done, times the fits left: 3 of 12 after 30 s gives 30 / 3 * 9
        // = 90, shown as "1:30". Before the first fit there is no mean, and the test avoids
        // dividing by zero.
        const double left = done > 0 ? seconds / done * (fits - done) : 0;
        times_->setText(
            QStringLiteral("%1 elapsed, about %2 left").arg(Seconds(seconds), Seconds(left)));
      },
      Qt::QueuedConnection);
  connect(worker_, &PhotoWorker::stageReady, this, &PhotoWindow::takeStage, Qt::QueuedConnection);
  connect(
      worker_, &PhotoWorker::finished, this, [this] { cancel_->setEnabled(false); },
      Qt::QueuedConnection);
  connect(
      worker_, &PhotoWorker::stopped, this,
      [this] {
        // Only the controls change here: an equalizer already shown, such as the preview's, stays
        // usable after a cancel.
        cancel_->setEnabled(false);
        times_->clear();
        setStatus(QStringLiteral("Decomposition cancelled"));
      },
      Qt::QueuedConnection);
  connect(
      worker_, &PhotoWorker::failed, this,
      [this](const QString& message) {
        cancel_->setEnabled(false);
        setStatus(QStringLiteral("Decomposition failed: %1").arg(message));
      },
      Qt::QueuedConnection);

  setWindowTitle(QStringLiteral("Recompose Images"));
  resize(900, 700);
  // Last, because openPhoto() uses the widgets above and starts the worker, whose signals must be
  // connected by then.
  if (!photo.empty()) openPhoto(QString::fromLocal8Bit(photo.c_str()));
}

// The worker is a child object, which QObject deletes only after this class's own members are
// gone, so it is stopped while they still exist.
PhotoWindow::~PhotoWindow() { worker_->stop(); }

QString PhotoWindow::statusText() const { return status_->text(); }

// Stays true while an equalizer page covers the photo, since takeStage() leaves the pixmap in
// place.
bool PhotoWindow::photoShown() const { return !photoView_->pixmap(Qt::ReturnByValue).isNull(); }

void PhotoWindow::setStatus(const QString& text) { status_->setText(text); }

void PhotoWindow::openPhoto(const QString& file) {
  worker_->stop();
  photo_ = file.toLocal8Bit().toStdString();
  // The photo itself at once, as the image reader turns it, while the decomposition runs.
  QImageReader reader(file);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  // Shrinks to fit 1600 x 1200 with the proportions kept, and never enlarges: 6000 x 2000 becomes
  // 1600 x 533. An unreadable file gives an empty pixmap, which also clears the previous photo.
  photoView_->setPixmap(image.isNull()
                            ? QPixmap()
                            : QPixmap::fromImage(image.width() > 1600 || image.height() > 1200
                                                     ? image.scaled(1600, 1200, Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation)
                                                     : image));
  // With equalizer_ null, takeStage() finds nothing to take over, so the old photo's gains do not
  // reach the new one. removeWidget() does not delete the page, hence deleteLater().
  if (equalizer_) {
    pages_->removeWidget(equalizer_);
    equalizer_->deleteLater();
    equalizer_ = nullptr;
  }
  shownFolder_.clear();
  pages_->setCurrentWidget(photoView_);
  setWindowTitle(QStringLiteral("Recompose Images - %1").arg(file));
  const std::pair<int, int> size = PictureSize(photo_);
  {
    // Both setters below can emit valueChanged, and each would start a decomposition; with them
    // silenced, the single call after this block does it. The wanted count is read before
    // setRange() can clamp it. With 12 wanted and 9 possible it becomes 9, and stays 9 for a
    // larger photo opened next.
    const QSignalBlocker quiet(modes_);
    const int largest = LargestModesFor(size.first, size.second);
    const int wanted = modes_->value();
    modes_->setRange(1, largest);
    modes_->setValue(std::min(wanted, largest));
  }
  decompose();
}

void PhotoWindow::decompose() {
  // The mode count can be changed before any photo is open.
  if (photo_.empty()) return;
  DecompositionWish wish;
  wish.photo = photo_;
  wish.modes = modes_->value();
  wish.solver = solver_;
  cancel_->setEnabled(true);
  times_->clear();
  setStatus(QStringLiteral("Looking for a kept decomposition..."));
  worker_->start(wish);
}

void PhotoWindow::takeStage() {
  std::optional<PhotoStage> stage = worker_->takeStage();
  if (!stage) return;
  // Read before the grids are moved into the new window below. The count shown is one less than
  // the number of mode grids: 9 grids read as 8 modes.
  const int rows = stage->grids.rows;
  const int cols = stage->grids.cols;
  const int modes = static_cast<int>(stage->grids.modes.size()) - 1;
  auto* next = new KalvoWidget(stage->folder, std::move(stage->grids));
  // The gains, the undo history and the view go on from the window it replaces.
  if (equalizer_) next->takeOver(*equalizer_);
  pages_->addWidget(next);
  pages_->setCurrentWidget(next);
  // The old page goes only after takeOver() has read from it and the new page is current, so the
  // stack does not fall back to the photo in between.
  if (equalizer_) {
    pages_->removeWidget(equalizer_);
    equalizer_->deleteLater();
  }
  equalizer_ = next;
  shownFolder_ = stage->folder;
  showingPreview_ = stage->preview;
  bar_->setRange(0, 1);
  bar_->setValue(1);
  setStatus(
      QStringLiteral("%1 decomposition: %2 modes, %3 x %4%5")
          .arg(stage->preview ? QStringLiteral("Preview") : QStringLiteral("Full"))
          .arg(modes)
          .arg(cols)
          .arg(rows)
          .arg(stage->preview ? QStringLiteral("; decomposing the full photo...") : QString()));
  // Emitted last, so that a receiver finds the new page, folder and preview flag already in place.
  emit decompositionShown(QString::fromLocal8Bit(shownFolder_.c_str()), showingPreview_);
}

void PhotoWindow::askForPhoto() {
  const QString file = QFileDialog::getOpenFileName(
      this, QStringLiteral("Open photo"), QString(),
      QStringLiteral("Pictures (*.jpg *.jpeg *.png *.tif *.tiff *.exr *.heic *.webp *.bmp);;"
                     "All files (*)"));
  // A dismissed dialog returns an empty name, and the current photo and its run stay as they are.
  if (!file.isEmpty()) openPhoto(file);
}

void PhotoWindow::cancelDecomposition() {
  worker_->cancel();
  // Disabled at once, before the worker has stopped; its stopped signal later replaces the status
  // text.
  cancel_->setEnabled(false);
  // Either solver stops at its next iteration.
  setStatus(QStringLiteral("Cancelling..."));
}

void PhotoWindow::clearCache() {
  // A run going on keeps its folder; the others go.
  cache_->clear();
  // During a run the status line keeps describing that run.
  if (!worker_->running()) setStatus(QStringLiteral("Cache cleared"));
}

void PhotoWindow::closeEvent(QCloseEvent* event) {
  // Closing cancels: the run stops within its fit and takes back what it wrote. The window goes at
  // once; the wait is not the user's.
  hide();
  worker_->stop();
  event->accept();
}

void PhotoWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PhotoWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first item of a drop is opened. A web address passes dragEnterEvent(), which checks
  // just for URLs, but is ignored here.
  if (!urls.isEmpty() && urls.first().isLocalFile()) openPhoto(urls.first().toLocalFile());
}
