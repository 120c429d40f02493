// The histogram, the clipping counts and the clipping view of the window in a real X server,
// against counts made here from the picture the window exports.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "DecompositionFiles.h"
#include "DecompositionRecord.h"
#include "KalvoWidget.h"
#include "MyViewer.h"
#include "ToneHistogram.h"
#include "WindowDriver.h"
#include "floatSliderPlusImpl.h"

namespace {

const int kRows = 12;
const int kCols = 16;

// A count over the exported picture, as bounds: the shown frame is recomposed by the fast
// arithmetic, which may put a value lying within a twentieth of a level of a rounding edge on
// the other side of it.
struct Bounds {
  std::size_t low = 0, high = 0;
  bool Holds(std::size_t n) const { return low <= n && n <= high; }
};

struct Counts {
  Bounds atBlack, nearBlack, atWhite, nearWhite, marked;
};

// Whether some channel's level is <= limit (below) or >= limit: surely, and possibly.
std::pair<bool, bool> AnyChannel(const float* px, bool below, int limit) {
  bool sure = false, maybe = false;
  for (int c = 0; c < 3; ++c) {
    const double x = std::clamp(static_cast<double>(px[c]), 0.0, 1.0) * 255.0;
    if (below) {
      sure = sure || x < limit + 0.5 - 0.05;
      maybe = maybe || x < limit + 0.5 + 0.05;
    } else {
      sure = sure || x >= limit - 0.5 + 0.05;
      maybe = maybe || x >= limit - 0.5 - 0.05;
    }
  }
  return {sure, maybe};
}

void Add(Bounds& b, std::pair<bool, bool> v) {
  b.low += v.first;
  b.high += v.second;
}

Counts CountExported(const float* pix, std::size_t n) {
  Counts c;
  for (std::size_t i = 0; i < n; ++i) {
    const float* px = pix + 4 * i;
    const auto nb = AnyChannel(px, true, 2), nw = AnyChannel(px, false, 253);
    Add(c.atBlack, AnyChannel(px, true, 0));
    Add(c.nearBlack, nb);
    Add(c.atWhite, AnyChannel(px, false, 255));
    Add(c.nearWhite, nw);
    Add(c.marked, {nb.first || nw.first, nb.second || nw.second});
  }
  return c;
}

std::size_t PaintedPixels(const PreviewFrame& f) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < f.rect.Count(); ++i) {
    const std::uint8_t* p = &f.rgba[4 * i];
    n += std::equal(p, p + 3, kNearWhiteMark) || std::equal(p, p + 3, kNearBlackMark);
  }
  return n;
}

}  // namespace

class ClippingViewTest : public QObject {
  Q_OBJECT

 private slots:
  void theCountsAndTheViewMatchTheExportedPicture() {
    QTemporaryDir dir;
    // A dark blue channel in places, and a detail mode that a boost drives beyond white.
    QVERIFY(WriteDecompositionFiles(
        dir.path().toStdString(), kRows, kCols, 3,
        [](int ch, int r, int c) { return ch == 2 ? 0.02 + 0.2 * ((r + 2 * c) % 4) : 0.9; },
        [](int k, int r, int c) {
          return k == 2 ? -2.6 + 0.3 * r : 0.35 * std::sin(1.3 * r + 0.7 * c + k);
        }));
    QVERIFY(WriteDecompositionRecord(dir.path().toStdString(), kRows, kCols, 3));
    KalvoWidget w(dir.path().toStdString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    QApplication::setActiveWindow(&w);
    auto* view = w.findChild<MyViewer*>();
    const auto sliders = Sliders(w);
    auto* line = w.findChild<QLabel*>("clippingLine");
    for (const char* boost : {"1", "2", "3"}) {
      sliders[0]->valueField->setText(boost);
      view->grabFramebuffer();
      QCoreApplication::processEvents();  // the labels follow the frame
      // The small picture is shown whole at full resolution.
      QCOMPARE(view->frame().level, 0);
      QCOMPARE(int(view->frame().rect.Count()), kRows * kCols);
      const ToneHistogram& h = w.shownHistogram();
      const Counts want = CountExported(w.exactImage(), kRows * kCols);
      QCOMPARE(h.pixels, std::size_t(kRows * kCols));
      for (const auto* c : {&h.lum, &h.red, &h.green, &h.blue}) {
        std::size_t sum = 0;
        for (auto v : *c) sum += v;
        QCOMPARE(sum, h.pixels);
      }
      QVERIFY2(want.atBlack.Holds(h.atBlack) && want.nearBlack.Holds(h.nearBlack) &&
                   want.atWhite.Holds(h.atWhite) && want.nearWhite.Holds(h.nearWhite),
               qPrintable(QString("%1 %2 %3 %4")
                              .arg(h.atBlack)
                              .arg(h.nearBlack)
                              .arg(h.atWhite)
                              .arg(h.nearWhite)));
      const auto pct = [&](std::size_t n) {
        return QString::number(100.0 * n / h.pixels, 'f', 1) + QChar('%');
      };
      QCOMPARE(line->text(),
               QString("Black: %1 at, %2 within 2 levels\nWhite: %3 at, %4 within "
                       "2 levels")
                   .arg(pct(h.atBlack), pct(h.nearBlack), pct(h.atWhite), pct(h.nearWhite)));
      if (QString(boost) == "3") {
        QVERIFY(want.atWhite.low > 0 && want.nearBlack.low > 0);
        // The clipping view, by its key: the painted pixels are those counted.
        const std::vector<std::uint8_t> plain = view->frame().rgba;
        QCOMPARE(PaintedPixels(view->frame()), std::size_t(0));
        QTest::keyClick(&w, Qt::Key_C);
        view->grabFramebuffer();
        QVERIFY(w.findChild<QCheckBox*>("clippingOverlay")->isChecked());
        QVERIFY(want.marked.Holds(w.markedPixels()));
        QCOMPARE(PaintedPixels(view->frame()), w.markedPixels());
        QVERIFY(w.markedPixels() >= h.nearWhite && w.markedPixels() >= h.nearBlack);
        for (std::size_t i = 0; i < plain.size(); i += 4)
          if (!std::equal(&plain[i], &plain[i] + 4, &view->frame().rgba[i]))
            QCOMPARE(ClassifyLevels(plain[i], plain[i + 1], plain[i + 2]) != ToneClass::Inside,
                     true);
        // The histogram is of the picture, not of the paint.
        QCOMPARE(w.shownHistogram().nearWhite, h.nearWhite);
        QTest::keyClick(&w, Qt::Key_C);
        view->grabFramebuffer();
        QVERIFY(view->frame().rgba == plain);
      }
    }
  }

  // A real portrait-like picture decomposed by Sifra, its finest mode boosted: the counts of the
  // whole shown picture are those of the export. With KALVO_SCREENSHOTS set to a folder, the
  // window with the clipping view on and the Presets menu are saved there as PNG files.
  void aBoostedPortraitShowsItsClipping() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("output/BinData"));
    QProcess sifra;
    sifra.setWorkingDirectory(dir.path());
    sifra.start(SIFRA_BIN, {"rose:[210x138]", "3"});
    QVERIFY(sifra.waitForFinished(280000));
    QCOMPARE(sifra.exitCode(), 255);
    const std::string data = dir.path().toStdString() + "/output/BinData";
    const auto size = ReadDecompositionRecord(data)->Size();
    QVERIFY(size.has_value());
    const int n = size->first * size->second;
    KalvoWidget w(data);
    w.setWindowTitle("Recompose Images");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    QApplication::setActiveWindow(&w);
    auto* view = w.findChild<MyViewer*>();
    view->oneToOne();
    Sliders(w)[0]->valueField->setText("3");
    Sliders(w)[1]->valueField->setText("2");
    QTest::keyClick(&w, Qt::Key_C);
    view->grabFramebuffer();
    QCoreApplication::processEvents();
    QCOMPARE(view->frame().level, 0);
    QCOMPARE(int(view->frame().rect.Count()), n);
    const ToneHistogram& h = w.shownHistogram();
    const Counts want = CountExported(w.exactImage(), n);
    QVERIFY(want.nearWhite.low > 0);
    QVERIFY(want.atBlack.Holds(h.atBlack) && want.nearBlack.Holds(h.nearBlack) &&
            want.atWhite.Holds(h.atWhite) && want.nearWhite.Holds(h.nearWhite));
    QVERIFY(want.marked.Holds(w.markedPixels()));
    const QString shots = qEnvironmentVariable("KALVO_SCREENSHOTS");
    if (shots.isEmpty()) return;
    QVERIFY(w.grab().save(shots + "/kalvo_histogram_clipping.png"));
    auto* presets = w.findChild<QPushButton*>("presetsButton");
    QMenu* menu = presets->menu();
    menu->popup(presets->mapToGlobal(QPoint(0, presets->height())));
    QTest::qWait(200);
    // The window with the menu drawn over it where it opened.
    QPixmap shot = w.grab();
    QPainter p(&shot);
    p.drawPixmap(w.mapFromGlobal(menu->pos()), menu->grab());
    p.end();
    QVERIFY(shot.save(shots + "/kalvo_presets_menu.png"));
    menu->hide();
  }
};

QTEST_MAIN(ClippingViewTest)
#include "ClippingViewTest.moc"
