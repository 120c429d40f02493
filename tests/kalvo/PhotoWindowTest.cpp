// The window on a photo, in-process in a real X server: the photo at once, then the preview's
// decomposition, then the full one with the gains, the undo history and the view carried over;
// a second start on the kept folder; Cancel and closing the window leave no partial folder.
#include <Magick++.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DecompositionCache.h"
#include "DecompositionRecord.h"
#include "KalvoSettings.h"
#include "KalvoWidget.h"
#include "MyViewer.h"
#include "PhotoWindow.h"
#include "PhotoWorker.h"
#include "ReducedPicture.h"

namespace fs = std::filesystem;

namespace {

// What runs left in the cache folder: temporary and outgoing names.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> left;
  if (!fs::exists(folder)) return left;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".tmp-", 0) == 0 || name.rfind(".old-", 0) == 0) left.push_back(name);
  }
  return left;
}

int KeptCount(const std::string& folder) {
  int n = 0;
  if (!fs::exists(folder)) return 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string()[0] != '.';
  return n;
}

}  // namespace

class PhotoWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::string cacheFolder_;
  std::shared_ptr<const DecompositionCache> cache_;

  // The rose at width x height: wider than the preview's side, so a preview comes first.
  std::string Photo(const std::string& name, int width, int height) {
    Magick::Image image("rose:");
    image.resize(Magick::Geometry(std::to_string(width) + "x" + std::to_string(height) + "!"));
    const std::string file = dir_.filePath(QString::fromStdString(name)).toStdString();
    image.write(file);
    return file;
  }

 private slots:
  void initTestCase() {
    InitializeImageLibrary();
    QVERIFY(dir_.isValid());
    cacheFolder_ = dir_.filePath(QStringLiteral("cache")).toStdString();
    cache_ = std::make_shared<const DecompositionCache>(cacheFolder_);
  }

  void thePhotoThenThePreviewThenTheFullDecompositionWithTheGainsKept() {
    const std::string photo = Photo("wide.png", 1800, 70);
    PhotoWindow w(cache_, photo, 2, "capped");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.photoShown());
    QVERIFY(w.equalizer() == nullptr);
    QVERIFY(w.statusText().startsWith(QStringLiteral("Decomposing the preview (1200 x 47")) ||
            w.statusText() == QStringLiteral("Looking for a kept decomposition..."));

    QSignalSpy shown(&w, &PhotoWindow::decompositionShown);
    // The gains set on the preview reach the full decomposition's controls.
    connect(&w, &PhotoWindow::decompositionShown, this, [&w](const QString&, bool preview) {
      if (!preview) return;
      KalvoSettings s = w.equalizer()->currentSettings();
      s.gains = {1.5f, 0.5f, 1.25f};
      w.equalizer()->applySettings(s);
    });
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 300000);
    QCOMPARE(shown[0][1].toBool(), true);
    QCOMPARE(shown[1][1].toBool(), false);
    const auto preview = ReadDecompositionRecord(shown[0][0].toString().toStdString());
    const auto full = ReadDecompositionRecord(shown[1][0].toString().toStdString());
    QVERIFY(preview && full);
    QCOMPARE(preview->Size(), std::make_optional(std::make_pair(1200, 47)));
    QCOMPARE(full->Size(), std::make_optional(std::make_pair(1800, 70)));
    QCOMPARE(w.statusText(), QStringLiteral("Full decomposition: 2 modes, 1800 x 70"));
    QCOMPARE(w.equalizer()->currentSettings().gains, (std::vector<float>{1.5f, 0.5f, 1.25f}));
    QCOMPARE(w.worker().decompositionsRun(), 2);
    QVERIFY(Leftovers(cacheFolder_).empty());
  }

  void theFullDecompositionGoesOnFromThePreviewsEditsAndView() {
    // The preview is 1200 x 240, a third smaller each way. The full decomposition waits for the
    // cache's lock on its folder, held here as another process would, until the preview has
    // been edited and zoomed.
    const std::string photo = Photo("view.png", 1800, 360);
    DecompositionWish full;
    full.photo = photo;
    full.modes = 2;
    full.solver = "capped";
    fs::create_directories(cacheFolder_);
    const std::string lock = cacheFolder_ + "/." + cache_->nameFor(full) + ".lock";
    const int held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(held >= 0 && flock(held, LOCK_EX) == 0);

    PhotoWindow w(cache_, photo, 2, "capped");
    QSignalSpy shown(&w, &PhotoWindow::decompositionShown);
    w.show();
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 300000);
    QVERIFY(shown[0][1].toBool());
    KalvoWidget* preview = w.equalizer();
    MyViewer* small = preview->findChild<MyViewer*>();
    QVERIFY(small);
    QTRY_VERIFY(small->isVisible() && small->view().ViewWidth() > 100);
    QCOMPARE(small->view().PictureWidth(), 1200);
    const std::vector<std::vector<float>> edits = {{1.5f, 1, 1}, {1.5f, 0.5f, 1.25f}};
    for (const std::vector<float>& gains : edits) {
      KalvoSettings s = preview->currentSettings();
      s.gains = gains;
      preview->applySettings(s);
    }
    small->zoomAbout(small->width() / 3.0, small->height() / 2.0, 4.0);
    small->panBy(37, -12);
    const ViewTransform before = small->view();
    QVERIFY(!before.Fitted());

    close(held);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 300000);
    QVERIFY(!shown[1][1].toBool());
    KalvoWidget* photoWindow = w.equalizer();
    MyViewer* large = photoWindow->findChild<MyViewer*>();
    QTRY_VERIFY(large->isVisible());
    QTest::qWait(50);
    const ViewTransform after = large->view();
    QCOMPARE(after.PictureWidth(), 1800);
    QCOMPARE(after.ViewWidth(), before.ViewWidth());
    QCOMPARE(after.ViewHeight(), before.ViewHeight());
    // The same part of the photo under each view pixel: a preview pixel is 1.5 of the photo's.
    QVERIFY(!after.Fitted());
    QVERIFY(std::abs(after.Scale() * 1.5 - before.Scale()) < 1e-9);
    for (const double v : {0.0, 100.0, 300.0}) {
      QVERIFY(std::abs(after.ToPictureX(v) - before.ToPictureX(v) * 1.5) < 1e-6);
      QVERIFY(std::abs(after.ToPictureY(v) - before.ToPictureY(v) * 1.5) < 1e-6);
    }

    // The gains, then undo back through the preview's edits to the start, and redo.
    QCOMPARE(photoWindow->currentSettings().gains, edits[1]);
    photoWindow->undo();
    QCOMPARE(photoWindow->currentSettings().gains, edits[0]);
    photoWindow->undo();
    QCOMPARE(photoWindow->currentSettings().gains, (std::vector<float>{1, 1, 1}));
    photoWindow->undo();
    QCOMPARE(photoWindow->currentSettings().gains, (std::vector<float>{1, 1, 1}));
    photoWindow->redo();
    QCOMPARE(photoWindow->currentSettings().gains, edits[0]);
  }

  void aSecondStartLoadsTheKeptFolderWithoutDecomposing() {
    PhotoWindow w(cache_, dir_.filePath(QStringLiteral("wide.png")).toStdString(), 2, "capped");
    QSignalSpy shown(&w, &PhotoWindow::decompositionShown);
    w.show();
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 60000);
    QCOMPARE(shown[0][1].toBool(), false);
    QCOMPARE(w.statusText(), QStringLiteral("Full decomposition: 2 modes, 1800 x 70"));
    QCOMPARE(w.worker().decompositionsRun(), 0);
  }

  void cancelAndClosingLeaveNoPartialFolder() {
    const int before = KeptCount(cacheFolder_);
    {
      PhotoWindow w(cache_, Photo("cancel.png", 1800, 60), 2, "capped");
      connect(&w.worker(), &PhotoWorker::progress, &w, &PhotoWindow::cancelDecomposition,
              Qt::QueuedConnection);
      w.show();
      QTRY_COMPARE_WITH_TIMEOUT(w.statusText(), QStringLiteral("Decomposition cancelled"), 300000);
      QVERIFY(w.equalizer() == nullptr);
    }
    QCOMPARE(KeptCount(cacheFolder_), before);
    QVERIFY(Leftovers(cacheFolder_).empty());
    {
      PhotoWindow w(cache_, Photo("close.png", 1800, 61), 2, "capped");
      bool closed = false;
      connect(
          &w.worker(), &PhotoWorker::progress, &w,
          [&] {
            if (!closed) closed = w.close();
          },
          Qt::QueuedConnection);
      w.show();
      QTRY_VERIFY_WITH_TIMEOUT(closed, 300000);
      QVERIFY(!w.worker().running());
    }
    QCOMPARE(KeptCount(cacheFolder_), before);
    QVERIFY(Leftovers(cacheFolder_).empty());
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PhotoWindowTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "PhotoWindowTest.moc"
