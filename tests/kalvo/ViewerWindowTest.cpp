// The equalizer window as a user meets it, in a real X server (xvfb-run, 1280 x 1024): a large
// decomposition opens within the screen with every control inside the window; fit, zoom and pan
// put a known pixel where the view transform says; the shown frame is the recomposition of the
// reduced planes while a save is the exact full recomposition; refused slider values; and what
// the window says about the folder.
#include <Imath/half.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "CapturedStream.h"
#include "DecompositionFiles.h"
#include "ExrRead.h"
#include "FastRecompose.h"
#include "Gridel.h"
#include "KalvoWidget.h"
#include "MyViewer.h"
#include "Recompose.h"
#include "WindowDriver.h"
#include "floatSliderPlusImpl.h"

namespace {

void WriteDecomposition(
    const QString& dir, int rows, int cols, int modes, double (*mode)(int, int) = [](int r, int c) {
      return -0.7 + 0.2 * std::sin(0.05 * r + 0.03 * c);
    }) {
  QVERIFY(WriteDecompositionFiles(
      QFile::encodeName(dir).toStdString(), rows, cols, modes,
      [](int, int r, int c) { return 0.8 + 0.001 * ((r + c) % 300); },
      [mode](int k, int r, int c) { return k == 0 ? mode(r, c) : 0.05; }));
}

void WriteRecord(const QString& dir, const std::string& text) {
  std::ofstream(QFile::encodeName(dir + "/decomposition.txt").toStdString()) << text;
}

// The view's pixel at view coordinates (vx, vy) (y up), as drawn.
QColor Shown(MyViewer* view, double vx, double vy) {
  const QImage shot = view->grabFramebuffer();
  return shot.pixelColor(int(vx), shot.height() - 1 - int(vy));
}

void Wheel(QWidget* w, QPoint at, int delta) {
  QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

}  // namespace

class ViewerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void aLargeDecompositionOpensWithinTheScreenWithEveryControlInside() {
    QTemporaryDir dir;
    WriteDecomposition(dir.path(), 3000, 4000, 2);
    WriteRecord(dir.path(), "width = 4000\nheight = 3000\nmodes = 1\ndomain = log\n");
    KalvoWidget w(dir.path().toStdString());
    w.setWindowTitle("Recompose Images");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1280, 1024));
    QVERIFY2(
        screen.contains(w.frameGeometry()),
        qPrintable(
            QString("%1 x %2").arg(w.frameGeometry().width()).arg(w.frameGeometry().height())));
    QList<QWidget*> controls;
    // The button of the brightening notice shows only with the notice.
    for (auto* b : w.findChildren<QPushButton*>())
      if (b->parent()->objectName() != "brightenNotice") controls << b;
    controls << w.findChild<QCheckBox*>() << w.findChild<QComboBox*>() << w.findChild<QSpinBox*>()
             << w.findChild<QLabel*>("statusLine");
    for (auto* s : Sliders(w)) controls << s;
    // Save EXR image, Export image..., Save settings..., Load settings..., Presets, Undo, Redo,
    // Reset, Fit, 1:1, Before (hold); the check box, the combo box, the spin box, the status
    // line; the two sliders.
    QCOMPARE(controls.size(), 11 + 4 + 2);
    for (QWidget* c : controls) {
      const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
      QVERIFY2(c->isVisible() && w.rect().contains(r) && !c->visibleRegion().isEmpty(),
               qPrintable(c->metaObject()->className()));
    }
    // Fitted: the whole picture in view.
    auto* view = w.findChild<MyViewer*>();
    QVERIFY(view->view().Fitted());
    QVERIFY(view->view().ToViewX(4000) <= view->width() + 1e-9);
    QVERIFY(view->view().ToViewY(3000) <= view->height() + 1e-9);
    QVERIFY(w.notices().isEmpty());
    const QString status = w.findChild<QLabel*>("statusLine")->text();
    QVERIFY2(status.contains(QDir(dir.path()).absolutePath()) &&
                 status.contains("4000 x 3000 pixels") &&
                 status.contains("2 modes (mode 1 the residue)"),
             qPrintable(status));
  }

  void manyModesScrollInTheColumn() {
    QTemporaryDir dir;
    WriteDecomposition(dir.path(), 48, 64, 40);
    KalvoWidget w(dir.path().toStdString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(w.frameGeometry()));
    auto* scroll = w.findChild<QScrollArea*>("controlScroll");
    QVERIFY(scroll != nullptr);
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QVERIFY(w.rect().contains(QRect(scroll->mapTo(&w, QPoint(0, 0)), scroll->size())));
    FloatSliderPlus* last = Sliders(w).back();
    scroll->ensureWidgetVisible(last);
    QTest::qWait(50);
    QVERIFY(!last->visibleRegion().isEmpty());
    QVERIFY(w.rect().contains(QRect(last->mapTo(&w, QPoint(0, 0)), last->size())));
  }

  // One bright pixel in a dark picture: where the transform says it is, it is drawn, after a
  // wheel zoom about it, a drag, the 1:1 key and the Fit button.
  void fitZoomAndPanPutAKnownPixelWhereTheTransformSays() {
    QTemporaryDir dir;
    const int rows = 150, cols = 200, r0 = 70, c0 = 110;  // grid row r0 from the top
    WriteDecomposition(dir.path(), rows, cols, 1, [](int r, int c) {
      return r == 70 && c == 110 ? std::log(0.1 + 1.0) : std::log(0.1 + 0.001);
    });
    KalvoWidget w(dir.path().toStdString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    auto* view = w.findChild<MyViewer*>();
    // The pixel's centre in picture coordinates (y up: grid row r is buffer row rows - 1 - r).
    const double px = c0 + 0.5, py = rows - 1 - r0 + 0.5;
    const auto bright = [&](const QString& when) {
      QTest::qWait(50);
      const ViewTransform& t = view->view();
      const QColor c = Shown(view, t.ToViewX(px), t.ToViewY(py));
      QVERIFY2(c.red() > 200 && c.green() > 200, qPrintable(when + QString(": %1").arg(c.red())));
      // A dark neighbour, two picture pixels off, at scales of 1 and more.
      if (t.Scale() >= 1.0) {
        const QColor d = Shown(view, t.ToViewX(px + 2), t.ToViewY(py));
        QVERIFY2(d.red() < 60, qPrintable(when + QString(" neighbour: %1").arg(d.red())));
      }
    };
    QVERIFY(view->view().Fitted());
    QVERIFY(view->view().Scale() >= 1.0);  // a small picture is enlarged to fit
    bright("fitted");

    // Four notches up about the pixel: four times the scale, and the picture larger than the
    // view both ways (until then it is kept centred along the axis where it is smaller).
    const auto pointer = [&] {
      const ViewTransform& t = view->view();
      return QPoint(int(t.ToViewX(px)), view->height() - 1 - int(t.ToViewY(py)));
    };
    const double fitted = view->view().Scale();
    for (int i = 0; i < 4; ++i) Wheel(view, pointer(), 120);
    QCOMPARE(view->view().Scale(), fitted * 4);
    QVERIFY(view->view().PictureWidth() * view->view().Scale() > view->width());
    QVERIFY(view->view().PictureHeight() * view->view().Scale() > view->height());
    // One more: the pixel stays under the pointer.
    const ViewTransform before = view->view();
    const QPoint at = pointer();
    Wheel(view, at, 120);
    QCOMPARE(view->view().Scale(), before.Scale() * std::sqrt(2.0));
    QVERIFY(std::fabs(view->view().ToViewX(px) - before.ToViewX(px)) <= 0.5);
    QVERIFY(std::fabs(view->view().ToViewY(py) - before.ToViewY(py)) <= 0.5);
    bright("zoomed");

    // Drag 30 right and 20 down: the pixel follows the pointer.
    const double vx = view->view().ToViewX(px), vy = view->view().ToViewY(py);
    const QPoint from(view->width() / 2, view->height() / 2);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    for (const QPoint step : {QPoint(10, 5), QPoint(30, 20)}) {
      // Delivered at once, the left button held (QTest's moves go through the X server).
      QMouseEvent move(QEvent::MouseMove, QPointF(from + step), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 20));
    QCOMPARE(view->view().ToViewX(px), vx + 30);
    QCOMPARE(view->view().ToViewY(py), vy - 20);
    bright("dragged");

    view->setFocus();
    QTest::keyClick(view, Qt::Key_1);
    QCOMPARE(view->view().Scale(), 1.0);
    bright("1:1");
    QTest::keyClick(view, Qt::Key_F);
    QVERIFY(view->view().Fitted());
    Wheel(view, at, -120);
    Button(w, "Fit")->click();
    QVERIFY(view->view().Fitted());
    Button(w, "1:1")->click();
    QCOMPARE(view->view().Scale(), 1.0);
    bright("1:1 button");
  }

  // A real photo decomposed by Sifra: the frame shown is the fast recomposition of the reduced
  // planes in view; held "Before" it is the untouched picture; a save, zoomed or not, is the
  // exact full recomposition bit for bit.
  void theShownFrameIsReducedWhileASaveIsExact() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("output/BinData"));
    QProcess sifra;
    sifra.setWorkingDirectory(dir.path());
    sifra.start(SIFRA_BIN, {"wizard:", "2"});
    QVERIFY(sifra.waitForFinished(300000));
    QCOMPARE(sifra.exitCode(), 255);
    const std::string data = dir.path().toStdString() + "/output/BinData";
    KalvoWidget w(data);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    w.resize(600, 300);  // a view smaller than the picture
    auto* view = w.findChild<MyViewer*>();
    // The new size arrives with the X server's answer, as soon as a loaded machine gets to it.
    QTRY_VERIFY_WITH_TIMEOUT(view->view().Scale() <= 0.5, kXServerWaitMs);
    QVERIFY(view->view().Fitted());
    const auto sliders = Sliders(w);
    QCOMPARE(int(sliders.size()), 3);
    sliders[0]->valueField->setText("3");  // the finest mode boosted
    QTest::qWait(50);
    view->grabFramebuffer();
    const PreviewFrame shown = view->frame();
    QVERIFY(shown.level >= 1);
    QVERIFY(shown.rect.Count() > 0);

    // The frame against the fast recomposition of the reduced planes in view.
    std::vector<Gridel> grids;
    for (const char* n :
         {"/RbyL.bin", "/GbyL.bin", "/BbyL.bin", "/LumOut_0.bin", "/LumOut_1.bin", "/LumOut_2.bin"})
      grids.emplace_back(data + n);
    std::vector<std::unique_ptr<float[]>> keep;
    PlaneSet full;
    full.w = grids[0].NCols();
    full.h = grids[0].NRows();
    RecomposeInput in;
    for (int i = 0; i < 6; ++i) keep.push_back(getData(grids[i]));
    for (int c = 0; c < 3; ++c) full.ratios[c] = in.ratios[c] = keep[c].get();
    for (int k = 0; k < 3; ++k) full.modes.push_back(keep[3 + k].get());
    in.modes = full.modes;
    in.n = static_cast<std::size_t>(full.w) * full.h;
    const ReducedCopies copies(full, 2.2f);
    FastRecomposeSettings set;
    set.coefs = {3, 1, 1};
    set.means = {0, 0, 0};
    std::vector<std::uint8_t> expect(4 * shown.rect.Count());
    FastRecomposeBytes(copies.Level(shown.level), set, shown.rect, expect.data());
    QVERIFY(shown.rgba == expect);

    // Held: every coefficient at 1.
    QTest::mousePress(Button(w, "Before (hold)"), Qt::LeftButton);
    view->grabFramebuffer();
    set.coefs = {1, 1, 1};
    FastRecomposeBytes(copies.Level(view->frame().level), set, view->frame().rect, expect.data());
    QVERIFY(view->frame().rgba == expect);
    const std::vector<std::uint8_t> untouched = view->frame().rgba;
    QTest::mouseRelease(Button(w, "Before (hold)"), Qt::LeftButton);
    view->grabFramebuffer();
    QVERIFY(view->frame().rgba == shown.rgba);
    // The same with the B key held on the view.
    QTest::keyPress(view, Qt::Key_B);
    view->grabFramebuffer();
    QVERIFY(view->frame().rgba == untouched);
    QTest::keyRelease(view, Qt::Key_B);
    view->grabFramebuffer();
    QVERIFY(view->frame().rgba == shown.rgba);

    // Saved: the exact recomposition of the whole picture, whatever the view shows.
    std::vector<float> pix(4 * in.n);
    Recompose(in, {3, 1, 1}, false, 2.2f, ShowEqualized, pix.data());
    const QString name = dir.filePath("saved.exr");
    {
      ModalDriver answer(name);
      Button(w, "Save EXR image")->click();
    }
    const ExrPicture file = ReadExr(QFile::encodeName(name).toStdString());
    QCOMPARE(file.width, full.w);
    QCOMPARE(file.height, full.h);
    for (int r = 0; r < full.h; ++r)
      for (int c = 0; c < full.w; ++c) {
        const float* p = &pix[4 * ((full.h - 1 - r) * full.w + c)];
        const Imf::Rgba& got = file.pixels[r * full.w + c];
        QVERIFY(got.r.bits() == half(p[0]).bits() && got.g.bits() == half(p[1]).bits() &&
                got.b.bits() == half(p[2]).bits() && got.a.bits() == half(p[3]).bits());
      }
    QCOMPARE(w.exactImage()[0], pix[0]);
  }

  void refusedFieldValues_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("value");  // what value() reports meanwhile
    QTest::newRow("above the range") << "7" << 7.0f;
    QTest::newRow("below the range") << "-4" << -4.0f;
    QTest::newRow("not a number") << "abc" << 0.0f;
    QTest::newRow("infinity") << "inf" << 0.0f;
    QTest::newRow("empty") << "" << 0.0f;
  }
  void refusedFieldValues() {
    QFETCH(QString, typed);
    QFETCH(float, value);
    QWidget top;
    QVBoxLayout layout(&top);
    auto* s = new FloatSliderPlus(&top);
    auto* other = new QLineEdit(&top);
    layout.addWidget(s);
    layout.addWidget(other);
    s->setProperty("min", QVariant(-1.0));
    s->setProperty("max", QVariant(3.0));
    s->setValue(1.0f);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top, kXServerWaitMs));
    QApplication::setActiveWindow(&top);
    QSignalSpy changed(s, SIGNAL(valueChanged(float)));
    s->valueField->setFocus();
    s->valueField->selectAll();
    QTest::keyClicks(s->valueField, "2.5");  // "2", "2." and "2.5" each accepted
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().at(0).toFloat(), 2.5f);
    QVERIFY(!s->refused());
    QVERIFY(s->valueField->styleSheet().isEmpty());

    s->valueField->selectAll();
    if (typed.isEmpty())
      QTest::keyClick(s->valueField, Qt::Key_Delete);
    else
      QTest::keyClicks(s->valueField, typed);
    QVERIFY(s->refused());
    QVERIFY(!s->valueField->styleSheet().isEmpty());
    QVERIFY(s->valueField->toolTip().contains("refused"));
    QCOMPARE(s->value(), value);
    QCOMPARE(s->slider->value(), 175);  // still at 2.5
    QCOMPARE(changed.count(), 3);

    other->setFocus();  // the field loses focus
    QTRY_VERIFY_WITH_TIMEOUT(!s->valueField->hasFocus(), kXServerWaitMs);
    QCOMPARE(s->valueField->text(), QString("2.5"));
    QVERIFY(!s->refused());
    QVERIFY(s->valueField->styleSheet().isEmpty());
    QCOMPARE(s->value(), 2.5f);
    QCOMPARE(changed.count(), 3);  // the picture already shows 2.5
  }

  // The status line names unconverged envelopes of a capped decomposition and the remedy; a
  // converged one, a nearly converged capped one and a record without the keys say nothing.
  void solverNote_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("noted");
    QTest::newRow("capped, unconverged")
        << "solver = capped\nunconverged_systems = 10\nworst_residual = 0.0029\n"
        << true;
    QTest::newRow("capped, nearly converged")
        << "solver = capped\nunconverged_systems = 2\nworst_residual = 5e-05\n"
        << false;
    QTest::newRow("converged") << "solver = converged\nworst_residual = 9.8e-10\n" << false;
    QTest::newRow("older record") << "domain = log\n" << false;
  }
  void solverNote() {
    QFETCH(QString, record);
    QFETCH(bool, noted);
    QTemporaryDir dir;
    WriteDecomposition(dir.path(), 4, 5, 2);
    WriteRecord(dir.path(), record.toStdString());
    KalvoWidget w(dir.path().toStdString());
    const QString status = w.findChild<QLabel*>("statusLine")->text();
    QVERIFY2(status.contains("2 modes"), qPrintable(status));
    QCOMPARE(status.contains("--solver converged removes the blotches"), noted);
    if (noted) QVERIFY2(status.contains("worst residual 0.0029"), qPrintable(status));
  }

  void messages_data() {
    QTest::addColumn<int>("modes");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("says");  // "" when nothing is to be said
    QTest::newRow("no mode files") << 0 << "width = 5\nheight = 4\n"
                                   << "No mode files (LumOut_0.bin, ...) in ";
    QTest::newRow("linear domain") << 2 << "domain = linear\nwidth = 5\nheight = 4\n"
                                   << "decomposition.txt says domain = linear";
    QTest::newRow("log domain") << 2 << "domain = log\nwidth = 5\nheight = 4\n"
                                << "";
    // Sifra writes the record last: grid files without one are an incomplete run or an older
    // decomposition.
    QTest::newRow("no record") << 2 << ""
                               << "No decomposition.txt in ";
    QTest::newRow("not a record") << 0 << "\x89PNG, not a record\n"
                                  << "decomposition.txt holds no key = value line, so it is not "
                                     "the record of a completed Sifra run";
    QTest::newRow("no record, ratios only") << 0 << ""
                                            << "the record of a completed Sifra run: the "
                                               "decomposition may be incomplete";
  }
  void messages() {
    QFETCH(int, modes);
    QFETCH(QString, record);
    QFETCH(QString, says);
    QTemporaryDir dir;
    WriteDecomposition(dir.path(), 4, 5, modes);
    if (!record.isEmpty()) WriteRecord(dir.path(), record.toStdString());
    CapturedStream err(std::cerr);
    KalvoWidget w(dir.path().toStdString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    auto* notice = w.findChild<QLabel*>("noticeLine");
    if (says.isEmpty()) {
      QVERIFY(notice == nullptr);
      QVERIFY(QString::fromStdString(err.Text()).isEmpty());
    } else {
      QVERIFY(notice != nullptr && notice->isVisible());
      QVERIFY2(notice->text().contains(says), qPrintable(notice->text()));
      QVERIFY(notice->text().contains(QDir(dir.path()).absolutePath()));
      QCOMPARE(QString::fromStdString(err.Text()), w.notices().join("\n") + "\n");
      QVERIFY(QString::fromStdString(err.Text()).contains(says));
    }
    // Tooltips: the place in the scale order, and the picture's size when a record says it.
    const auto sliders = Sliders(w);
    QCOMPARE(int(sliders.size()), modes);
    if (modes == 2) {
      QVERIFY(sliders[0]->toolTip().startsWith("Mode 0 of 2: the finest detail."));
      QVERIFY(sliders[1]->toolTip().startsWith("Mode 1 of 2: the residue"));
      QVERIFY(sliders[1]->toolTip().contains("mode 0 the finest, mode 1 the residue"));
      QCOMPARE(sliders[0]->toolTip().contains("Picture: 5 x 4 pixels."), !record.isEmpty());
    }
  }

  // The record Sifra writes itself: a linear-domain run of rose: is said, and the sliders name
  // the picture's size.
  void aLinearDecompositionBySifraIsSaid() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("output/BinData"));
    QProcess sifra;
    sifra.setWorkingDirectory(dir.path());
    sifra.start(SIFRA_BIN, {"rose:", "2", "linear"});
    QVERIFY(sifra.waitForFinished(120000));
    QCOMPARE(sifra.exitCode(), 255);
    const QString data = dir.path() + "/output/BinData";
    QVERIFY(QFile::exists(data + "/decomposition.txt"));
    CapturedStream err(std::cerr);
    KalvoWidget w(data.toStdString());
    QCOMPARE(w.notices().size(), 1);
    QVERIFY(w.notices()[0].contains("decomposition.txt says domain = linear"));
    QVERIFY(QString::fromStdString(err.Text()).contains("decomposition.txt says domain = linear"));
    const auto sliders = Sliders(w);
    QCOMPARE(int(sliders.size()), 3);
    QVERIFY(sliders[2]->toolTip().contains("the residue"));
    QVERIFY(sliders[2]->toolTip().contains("Picture: 70 x 46 pixels."));
  }

  void anEmptyFolderIsSaidToHoldNoDecomposition() {
    QTemporaryDir dir;
    CapturedStream err(std::cerr);
    KalvoWidget w(dir.path().toStdString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    QVERIFY(QString::fromStdString(err.Text())
                .startsWith("No decomposition in " + QDir(dir.path()).absolutePath()));
    QVERIFY(w.findChild<QLabel*>("noticeLine")->text().contains("no mode files"));
    QVERIFY(w.findChild<QLabel*>("statusLine")->text().contains("0 x 0 pixels"));
  }
};

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication app(argc, argv);
  ViewerWindowTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "ViewerWindowTest.moc"
