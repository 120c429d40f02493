// The equalizer window in-process, in a real X server: loading a decomposition the test
// writes, the control column, and images saved through the real save dialog and read back
// with OpenEXR, compared with the shared recomposition; also the view's pixels.
#include <Imath/half.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CapturedStream.h"
#include "ExrRead.h"
#include "Gridel.h"
#include "KalvoWidget.h"
#include "MyViewer.h"
#include "Recompose.h"
#include "ViewTransform.h"
#include "WindowDriver.h"
#include "floatSliderPlusImpl.h"

namespace {

const int kRows = 4;
const int kCols = 5;

Gridel Ramp(double base, double step, int rows = kRows, int cols = kCols) {
  Gridel g(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) g(r, c) = base + step * (r * cols + c) + 0.03 * ((r + c) % 3);
  return g;
}

// The decomposition the tests load: ratio grids and modes 0..modes-1.
struct Decomposition {
  std::vector<Gridel> ratios;
  std::vector<Gridel> modes;
};

Decomposition Sample(int modes) {
  Decomposition d;
  d.ratios = {Ramp(0.6, 0.02), Ramp(1.0, 0.0), Ramp(1.4, -0.03)};
  d.ratios[2](0, 0) = 0.0;  // a channel that is black
  for (int k = 0; k < modes; ++k) d.modes.push_back(Ramp(-0.4 + 0.1 * k, 0.013 * (k + 1)));
  return d;
}

void Write(const Decomposition& d, const QString& dir) {
  const std::string p = dir.toStdString() + "/";
  const char* names[] = {"RbyL.bin", "GbyL.bin", "BbyL.bin"};
  for (int c = 0; c < 3; ++c) QVERIFY(d.ratios[c].BinaryWrite(p + names[c]));
  for (std::size_t k = 0; k < d.modes.size(); ++k)
    QVERIFY(d.modes[k].BinaryWrite(p + "LumOut_" + std::to_string(k) + ".bin"));
}

// The recomposition of d as the window must show it, as the EXR file stores it.
std::vector<Imf::Rgba> Expected(const Decomposition& d, const std::vector<float>& coefs, bool av,
                                int show) {
  std::vector<std::unique_ptr<float[]>> keep;
  RecomposeInput in;
  for (const auto& m : d.modes) {
    keep.push_back(getData(m));
    in.modes.push_back(keep.back().get());
  }
  for (int c = 0; c < 3; ++c) {
    keep.push_back(getData(d.ratios[c]));
    in.ratios[c] = keep.back().get();
  }
  in.n = kRows * kCols;
  std::vector<float> pix(4 * in.n);
  Recompose(in, coefs, av, 2.2f, show, pix.data());
  // Buffer rows run bottom to top; the file is upright.
  std::vector<Imf::Rgba> file(in.n);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const float* p = &pix[4 * ((kRows - 1 - r) * kCols + c)];
      file[r * kCols + c] = Imf::Rgba(p[0], p[1], p[2], p[3]);
    }
  return file;
}

// The pixels of the file, top scan line first; none when it is not kCols x kRows.
std::vector<Imf::Rgba> ReadExr(const QString& name) {
  ExrPicture p = ::ReadExr(QFile::encodeName(name).toStdString());
  if (p.width != kCols || p.height != kRows) return {};
  return std::move(p.pixels);
}

bool SameHalves(const std::vector<Imf::Rgba>& a, const std::vector<Imf::Rgba>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].r.bits() != b[i].r.bits() || a[i].g.bits() != b[i].g.bits() ||
        a[i].b.bits() != b[i].b.bits() || a[i].a.bits() != b[i].a.bits()) {
      qWarning("pixel %d differs: %g %g %g %g / %g %g %g %g", int(i), float(a[i].r), float(a[i].g),
               float(a[i].b), float(a[i].a), float(b[i].r), float(b[i].g), float(b[i].b),
               float(b[i].a));
      return false;
    }
  return true;
}

}  // namespace

class WidgetTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir _dir;
  int _saves = 0;

  // Saves through the button and the dialog, reads the file back.
  std::vector<Imf::Rgba> SaveAndRead(KalvoWidget& w) {
    const QString name = _dir.filePath(QString("saved_%1.exr").arg(_saves++));
    ModalDriver driver(name);
    Button(w, "Save EXR image")->click();
    if (driver.dialogs != 1 || !driver.messages.isEmpty()) return {};
    return ReadExr(name);
  }

 private slots:
  void loadsTheModesAndRefusesAGap() {
    const Decomposition d = Sample(4);
    Write(d, _dir.path());
    // A trailing separator doubles the separator in the names, which is harmless.
    const std::string path = _dir.path().toStdString() + "/";
    {
      CapturedStream out(std::cout);
      KalvoWidget w(path);
      QCOMPARE(QString::fromStdString(out.Text()),
               QString::fromStdString(
                   "Reading images.\nReading " + path + "/LumOut_0.bin\nReading " + path +
                   "/LumOut_1.bin\nReading " + path + "/LumOut_2.bin\nReading " + path +
                   "/LumOut_3.bin\nReading " + path + "/LumOut_4.bin\nBuilding interface.\n"));
      QCOMPARE(int(Sliders(w).size()), 4);
      QCOMPARE(w.findChild<QSpinBox*>()->maximum(), 3);
    }
    // A gap is refused, not taken for the end of the modes.
    QVERIFY(QFile::remove(_dir.filePath("LumOut_2.bin")));
    CapturedStream out(std::cout);
    QVERIFY_EXCEPTION_THROWN(KalvoWidget w(path), std::runtime_error);
  }

  void aRejectedModeFileIsRefused() {
    QTemporaryDir dir;
    Write(Sample(3), dir.path());
    // Shorter than its header says: the grid reader rejects it, and so does the window.
    QVERIFY(QFile::resize(dir.filePath("LumOut_1.bin"), 8 + 8 * kRows * kCols - 8));
    CapturedStream out(std::cout);
    try {
      KalvoWidget w(dir.path().toStdString());
      QFAIL("the window opened on a damaged mode file");
    } catch (const std::runtime_error& e) {
      QVERIFY2(QString(e.what()).startsWith("cannot read mode file "), e.what());
      QVERIFY2(QString(e.what()).contains("LumOut_1.bin: "), e.what());
    }
  }

  void incompatibleSizesAreRefused_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::newRow("G/L wider") << "GbyL.bin" << kRows << kCols + 1;
    QTest::newRow("B/L taller") << "BbyL.bin" << kRows + 1 << kCols;
    QTest::newRow("mode 1 smaller") << "LumOut_1.bin" << kRows - 1 << kCols - 1;
    QTest::newRow("R/L missing") << "RbyL.bin" << 0 << 0;
  }
  void incompatibleSizesAreRefused() {
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QTemporaryDir dir;
    Write(Sample(2), dir.path());
    QFile::remove(dir.filePath(file));
    if (rows > 0) QVERIFY(Ramp(1, 0, rows, cols).BinaryWrite(dir.filePath(file).toStdString()));
    try {
      KalvoWidget w(dir.path().toStdString());
      QFAIL("no error");
    } catch (const std::runtime_error& e) {
      QCOMPARE(QString(e.what()), QString("incompatible sizes"));
    }
  }

  // The largest values the load accepts, opposite in two modes: every control at its extreme
  // recomposes under the traps (e^s overflows to infinity, which is no fault) instead of ending
  // the process.
  void theLargestAcceptedValuesRecomposeAtEverySetting() {
    QTemporaryDir dir;
    Decomposition d = Sample(3);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        d.modes[0](r, c) = (r + c) % 2 ? 1e20 : -1e20;
        d.modes[1](r, c) = -d.modes[0](r, c);
      }
    Write(d, dir.path());
    KalvoWidget w(dir.path().toStdString());
    const auto sliders = Sliders(w);
    auto* average = w.findChild<QCheckBox*>();
    for (bool av : {false, true}) {
      if (average->isChecked() != av) average->click();
      for (const char* a : {"3", "-1"})
        for (const char* b : {"3", "-1"}) {
          sliders[0]->valueField->setText(a);
          sliders[1]->valueField->setText(b);
          QCOMPARE(sliders[0]->value(), QString(a).toFloat());
          QVERIFY(SameHalves(
              SaveAndRead(w),
              Expected(d, {QString(a).toFloat(), QString(b).toFloat(), 1}, av, ShowEqualized)));
        }
    }
  }

  void theControlColumn() {
    QTemporaryDir dir;
    Write(Sample(3), dir.path());
    KalvoWidget w(dir.path().toStdString());
    QVERIFY(Button(w, "Save EXR image") != nullptr);
    auto* box = w.findChild<QCheckBox*>();
    QCOMPARE(box->text(), QString("Scale around mean"));
    QVERIFY(!box->isChecked());
    auto* combo = w.findChild<QComboBox*>();
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QString("Show equalized image"));
    QCOMPARE(combo->itemText(1), QString("Show Luminance only"));
    QCOMPARE(combo->itemText(2), QString("Show chrominance only"));
    QCOMPARE(combo->currentIndex(), 0);
    auto* spin = w.findChild<QSpinBox*>();
    QCOMPARE(spin->minimum(), -1);
    QCOMPARE(spin->maximum(), 2);
    QCOMPARE(spin->value(), -1);
    const auto sliders = Sliders(w);
    QCOMPARE(int(sliders.size()), 3);
    for (int k = 0; k < 3; ++k) {
      QCOMPARE(sliders[k]->nameLabel->text(), QString("Mode coefficient %1").arg(k));
      QCOMPARE(sliders[k]->valueField->text(), QString("1"));
      QCOMPARE(sliders[k]->slider->value(), 100);
    }
    QCOMPARE(w.objectName(), QString("KalvoW"));
    QCOMPARE(w.windowTitle(), QString("Form"));
  }

  // End to end: every control the user has, and what the saved file holds after each.
  void controlsChangeTheSavedImage() {
    QTemporaryDir dir;
    const Decomposition d = Sample(3);
    Write(d, dir.path());
    KalvoWidget w(dir.path().toStdString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    const auto sliders = Sliders(w);

    QVERIFY(SameHalves(SaveAndRead(w), Expected(d, {1, 1, 1}, false, ShowEqualized)));

    sliders[1]->slider->setValue(0);  // dragged to -1: mode 1 subtracted
    QCOMPARE(sliders[1]->valueField->text(), QString("-1"));
    QVERIFY(SameHalves(SaveAndRead(w), Expected(d, {1, -1, 1}, false, ShowEqualized)));

    w.findChild<QCheckBox*>()->click();  // mirrored around its mean
    QVERIFY(SameHalves(SaveAndRead(w), Expected(d, {1, -1, 1}, true, ShowEqualized)));

    sliders[2]->valueField->setText("2.5");  // typed
    QVERIFY(SameHalves(SaveAndRead(w), Expected(d, {1, -1, 2.5f}, true, ShowEqualized)));

    auto* combo = w.findChild<QComboBox*>();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 1);
    QVERIFY(SameHalves(SaveAndRead(w), Expected(d, {1, -1, 2.5f}, true, ShowLuminance)));

    // Solo mode 1: the picture shows mode 1 alone; the gains stay as they were.
    auto* spin = w.findChild<QSpinBox*>();
    spin->stepUp();
    spin->stepUp();
    QCOMPARE(spin->value(), 1);
    QCOMPARE(sliders[0]->valueField->text(), QString("1"));
    QCOMPARE(sliders[1]->valueField->text(), QString("-1"));
    QCOMPARE(sliders[2]->valueField->text(), QString("2.5"));
    QVERIFY(SameHalves(SaveAndRead(w), Expected(d, {0, 1, 0}, true, ShowLuminance)));
    w.findChild<QCheckBox*>()->click();
    QVERIFY(SameHalves(SaveAndRead(w), Expected(d, {0, 1, 0}, false, ShowLuminance)));

    // Chrominance only ignores the sliders.
    QTest::keyClick(combo, Qt::Key_Down);
    sliders[0]->slider->setValue(200);
    QVERIFY(SameHalves(SaveAndRead(w), Expected(d, {0, 0, 0}, false, ShowChrominance)));

    // Back to all modes: the edit as it was, with the gain moved meanwhile.
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Up);
    spin->setValue(-1);
    QCOMPARE(sliders[0]->valueField->text(), QString("3"));
    QCOMPARE(sliders[1]->valueField->text(), QString("-1"));
    QCOMPARE(sliders[2]->valueField->text(), QString("2.5"));
    QVERIFY(SameHalves(SaveAndRead(w), Expected(d, {3, -1, 2.5f}, false, ShowEqualized)));
  }

  void theDialogAsksForAnExrFileInTheWorkingFolder() {
    QTemporaryDir dir;
    Write(Sample(1), dir.path());
    KalvoWidget w(dir.path().toStdString());
    ModalDriver driver{QString()};  // cancelled
    Button(w, "Save EXR image")->click();
    QCOMPARE(driver.dialogs, 1);
    QCOMPARE(driver.title, QString("Save exr image."));
    QCOMPARE(driver.filters.join(";"), QString("EXR files (*.exr)"));
    QCOMPARE(driver.directory, QDir::current().absolutePath());
    QVERIFY(driver.messages.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QStringList("*.exr")).size(), 0);
  }

  void aFailedWriteIsReported() {
    QTemporaryDir dir;
    Write(Sample(1), dir.path());
    KalvoWidget w(dir.path().toStdString());
    const QString bad = dir.filePath("no such folder/out.exr");
    ModalDriver driver(bad);
    Button(w, "Save EXR image")->click();
    QCOMPARE(driver.dialogs, 1);
    QCOMPARE(driver.messages.size(), 1);
    QVERIFY2(driver.messages[0].contains(bad), qPrintable(driver.messages[0]));
    QVERIFY(!QFile::exists(bad));
  }

  void noModeFilesShowPointNineTimesTheRatios() {
    QTemporaryDir dir;
    Decomposition d = Sample(0);
    Write(d, dir.path());
    KalvoWidget w(dir.path().toStdString());
    QCOMPARE(int(Sliders(w).size()), 0);
    QCOMPARE(w.findChild<QSpinBox*>()->maximum(), -1);
    const std::vector<Imf::Rgba> px = SaveAndRead(w);
    QCOMPARE(int(px.size()), kRows * kCols);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const float red = float(std::pow(double(float(d.ratios[0](r, c)) * 0.9f), 1.0 / 2.2f));
        QCOMPARE(px[r * kCols + c].r.bits(), half(red).bits());
      }
  }

  // The picture opens fitted: each picture pixel fills the block of the view that the view
  // transform gives it, upright (the picture's top row at the top of the view).
  void theFittedViewShowsEveryPixelWhereTheTransformPutsIt() {
    QTemporaryDir dir;
    const Decomposition d = Sample(2);
    Write(d, dir.path());
    KalvoWidget w(dir.path().toStdString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    auto* view = w.findChild<MyViewer*>();
    QVERIFY(view != nullptr);
    QTest::qWait(200);
    const QImage shot = view->grabFramebuffer();
    const ViewTransform& t = view->view();
    QVERIFY(t.Fitted());
    QCOMPARE(t.Scale(), std::min({double(view->width()) / kCols, double(view->height()) / kRows,
                                  ViewTransform::kMaxScale}));
    const std::vector<Imf::Rgba> expected = Expected(d, {1, 1}, false, ShowEqualized);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        // Grid row r is buffer row kRows - 1 - r; the view's y runs up, the image's down.
        const double vx = t.ToViewX(c + 0.5);
        const double vy = t.ToViewY(kRows - 1 - r + 0.5);
        const QColor got = shot.pixelColor(int(vx), shot.height() - 1 - int(vy));
        const Imf::Rgba& e = expected[r * kCols + c];
        const auto byte = [](half v) { return std::lround(std::min(1.0f, float(v)) * 255); };
        QVERIFY2(std::abs(got.red() - byte(e.r)) <= 2 && std::abs(got.green() - byte(e.g)) <= 2 &&
                     std::abs(got.blue() - byte(e.b)) <= 2,
                 qPrintable(QString("(%1, %2): %3 %4 %5")
                                .arg(r)
                                .arg(c)
                                .arg(got.red())
                                .arg(got.green())
                                .arg(got.blue())));
      }
  }
};

int main(int argc, char** argv) {
  // Qt's own dialog, so that the test can answer it.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication app(argc, argv);
  WidgetTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "WidgetTest.moc"
