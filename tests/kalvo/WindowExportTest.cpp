// The window's export and settings in a real X server: "Export image..." and "Save EXR image"
// through the real dialogs, each file equal to what Kalvo -o writes for the same settings (the
// .kalvo file written beside it), settings saved and loaded back, and failures reported.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <string>

#include "DecompositionFiles.h"
#include "Image/EXR_IO.h"
#include "KalvoWidget.h"
#include "WindowDriver.h"
#include "floatSliderPlusImpl.h"

namespace {

const int kRows = 5;
const int kCols = 8;

void WriteDecomposition(const QString& dir, int modes) {
  QVERIFY(WriteDecompositionFiles(
      dir.toStdString(), kRows, kCols, modes,
      [](int c, int r, int j) { return 0.7 + 0.25 * c + 0.02 * ((r * 5 + j + c) % 7); },
      [](int k, int r, int j) { return -0.1 + 0.3 * std::cos(1.3 * r + 0.7 * j + 2 * k); }));
}

QByteArray Slurp(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class WindowExportTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir _dir;
  QString _data;

  // Kalvo -o with no display, in the test's folder; returns its exit status.
  int Headless(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(_dir.path());
    p.start(KALVO_BIN, QStringList{"-p", _data} + args);
    if (!p.waitForFinished(60000)) return -1;
    if (p.exitCode() != 0) qWarning("%s", p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  QString File(const QString& name) const { return _dir.filePath(name); }

  // Gains 1.5, -0.5, 2.25 and around-mean, set as a user does.
  void Adjust(KalvoWidget& w) {
    const auto s = Sliders(w);
    s[0]->valueField->setText("1.5");
    s[1]->valueField->setText("-0.5");
    s[2]->valueField->setText("2.25");
    w.findChild<QCheckBox*>()->click();
  }

 private slots:
  void initTestCase() {
    _data = _dir.filePath("BinData");
    QVERIFY(QDir().mkpath(_data));
    WriteDecomposition(_data, 3);
  }

  void theButtonsSitBesideSaveExr() {
    KalvoWidget w(_data.toStdString());
    QStringList texts;
    for (auto* b : w.sliderFrame->findChildren<QPushButton*>()) texts << b->text();
    QCOMPARE(texts, (QStringList{"Save EXR image", "Export image...", "Save settings...",
                                 "Load settings...", "Presets", "Undo", "Redo", "Reset",
                                 "Tick \"Scale around mean\""}));
  }

  // Each installed preset from the window's menu: the export is what Kalvo -s NAME writes, the
  // notice about brightening follows the residue's gain and the box, and Undo takes it back.
  void presetsFromTheMenuExportWhatHeadlessWrites() {
    KalvoWidget w(_data.toStdString());
    auto* menu = w.findChild<QMenu*>("presetsMenu");
    QStringList names;
    for (QAction* a : menu->actions()) names << a->text();
    QCOMPARE(names, (QStringList{"detail-boost", "soften-skin", "tone-compression"}));
    auto* notice = w.findChild<QFrame*>("brightenNotice");
    for (QAction* a : menu->actions()) {
      const QString png = a->text() + ".png";
      {
        ModalDriver driver{QString()};  // a preset for 5 modes on 3: no box
        a->trigger();
        QCOMPARE(driver.messages, QStringList());
      }
      QVERIFY(Button(w, "Undo")->isEnabled());
      ModalDriver driver(File(png), "PNG image, 8 bits per channel (*.png)");
      Button(w, "Export image...")->click();
      QVERIFY2(driver.messages.isEmpty(), qPrintable(driver.messages.join("\n")));
      QCOMPARE(Headless({"-s", a->text(), "-o", "h_" + png}), 0);
      QCOMPARE(Slurp(File("h_" + png)), Slurp(File(png)));
      QVERIFY(!notice->isVisibleTo(&w));
      Button(w, "Undo")->click();
    }
    for (auto* s : Sliders(w)) QCOMPARE(s->valueField->text(), QString("1"));
    // The residue lowered without the box: said, and one click ticks it.
    Sliders(w).back()->valueField->setText("0.5");
    QVERIFY(notice->isVisibleTo(&w));
    Button(w, "Tick \"Scale around mean\"")->click();
    QVERIFY(w.findChild<QCheckBox*>()->isChecked());
    QVERIFY(!notice->isVisibleTo(&w));
  }

  void exportWritesWhatHeadlessWrites_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("PNG 8") << "PNG image, 8 bits per channel (*.png)"
                           << "p8"
                           << "p8.png" << QStringList();
    QTest::newRow("PNG 16") << "PNG image, 16 bits per channel (*.png)"
                            << "p16.png"
                            << "p16.png" << QStringList{"--depth", "16"};
    QTest::newRow("TIFF 16") << "TIFF image, 16 bits per channel (*.tif *.tiff)"
                             << "t16"
                             << "t16.tif" << QStringList{"--depth", "16"};
    QTest::newRow("JPEG") << "JPEG image (*.jpg *.jpeg)"
                          << "j"
                          << "j.jpg" << QStringList();
    QTest::newRow("EXR") << "EXR image, half-float (*.exr)"
                         << "e"
                         << "e.exr" << QStringList();
    // The typed extension names the format; the entry still gives the depth.
    QTest::newRow("typed .tiff") << "PNG image, 16 bits per channel (*.png)"
                                 << "x.tiff"
                                 << "x.tiff" << QStringList{"--depth", "16"};
  }
  void exportWritesWhatHeadlessWrites() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QStringList, options);
    KalvoWidget w(_data.toStdString());
    Adjust(w);
    ModalDriver driver(File(typed), filter);
    Button(w, "Export image...")->click();
    QCOMPARE(driver.dialogs, 1);
    QVERIFY2(driver.messages.isEmpty(), qPrintable(driver.messages.join("\n")));
    QCOMPARE(driver.filters.size(), 6);
    QVERIFY(QFile::exists(File(written)));
    // The settings beside the picture remake it without the window.
    QVERIFY(QFile::exists(File(written + ".kalvo")));
    const QString again = "again_" + written;
    QCOMPARE(Headless(QStringList{"-s", written + ".kalvo", "-o", again} + options), 0);
    QCOMPARE(Slurp(File(again)), Slurp(File(written)));
    QCOMPARE(Headless(QStringList{"-c", "1.5,-0.5,2.25", "-m", "-o", "c_" + written} + options), 0);
    QCOMPARE(Slurp(File("c_" + written)), Slurp(File(written)));
  }

  // "Save EXR image" writes the shown, gamma-encoded values as it always did; the linear EXR
  // is the one "Export image..." and Kalvo -o write.
  void saveExrKeepsTheShownGammaEncodedValues() {
    KalvoWidget w(_data.toStdString());
    Adjust(w);
    ModalDriver driver(File("noext"));
    Button(w, "Save EXR image")->click();
    QCOMPARE(driver.dialogs, 1);
    QCOMPARE(driver.suffix, QString("exr"));  // proposed
    QVERIFY(QFile::exists(File("noext.exr")));
    QVERIFY(QFile::exists(File("noext.exr.kalvo")));
    t_EXR_IO<float>::SaveEXR(File("shown.exr").toLocal8Bit().constData(), kCols, kRows,
                             w.exactImage(), 4);
    QCOMPARE(Slurp(File("noext.exr")), Slurp(File("shown.exr")));
    const QByteArray settings = Slurp(File("noext.exr.kalvo"));
    QVERIFY2(settings.contains("gains = 1.5, -0.5, 2.25\naround-mean = true\n"),
             settings.constData());
    QVERIFY2(settings.contains("decomposition = " + QFileInfo(_data).canonicalFilePath().toUtf8()),
             settings.constData());
  }

  void settingsSavedAndLoadedBackGiveTheSamePicture() {
    KalvoWidget w(_data.toStdString());
    Adjust(w);
    {
      ModalDriver driver(File("mine"));
      Button(w, "Save settings...")->click();
      QCOMPARE(driver.suffix, QString("kalvo"));
    }
    QVERIFY(QFile::exists(File("mine.kalvo")));
    {
      ModalDriver driver(File("before.png"), "PNG image, 16 bits per channel (*.png)");
      Button(w, "Export image...")->click();
    }
    // A fresh window (all gains 1, the box unticked) takes the settings back.
    KalvoWidget other(_data.toStdString());
    {
      ModalDriver driver(File("mine.kalvo"));
      Button(other, "Load settings...")->click();
      QVERIFY(driver.messages.isEmpty());
    }
    const auto s = Sliders(other);
    QCOMPARE(s[0]->valueField->text(), QString("1.5"));
    QCOMPARE(s[1]->valueField->text(), QString("-0.5"));
    QCOMPARE(s[2]->valueField->text(), QString("2.25"));
    QVERIFY(other.findChild<QCheckBox*>()->isChecked());
    {
      ModalDriver driver(File("after.png"), "PNG image, 16 bits per channel (*.png)");
      Button(other, "Export image...")->click();
    }
    QVERIFY(!Slurp(File("after.png")).isEmpty());
    QCOMPARE(Slurp(File("after.png")), Slurp(File("before.png")));
    QCOMPARE(Slurp(File("after.png.kalvo")), Slurp(File("mine.kalvo")));
  }

  void settingsForOtherModeCountsApplyWhatFitsAndSaySo() {
    KalvoWidget w(_data.toStdString());
    QFile f(File("four.kalvo"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("format = 1\nmodes = 4\ngains = 0.5, 2, 1.75, 3\n");
    f.close();
    ModalDriver driver(File("four.kalvo"));
    Button(w, "Load settings...")->click();
    QCOMPARE(driver.messages.size(), 1);
    QVERIFY2(driver.messages[0].contains("the settings are for 4 modes, the decomposition has 3"),
             qPrintable(driver.messages[0]));
    QCOMPARE(Sliders(w)[2]->valueField->text(), QString("1.75"));
  }

  // A folder without grids has no picture: the two buttons that write one are off, and the
  // slots refuse with a message instead of handing an empty picture to the encoders.
  void anEmptyFolderHasNothingToWrite() {
    const QString empty = File("empty");
    QVERIFY(QDir().mkpath(empty));
    KalvoWidget w(empty.toStdString());
    QVERIFY(!Button(w, "Save EXR image")->isEnabled());
    QVERIFY(!Button(w, "Export image...")->isEnabled());
    QVERIFY(Button(w, "Load settings...")->isEnabled());
    for (const char* slot : {"saveExrImage", "exportImage"}) {
      ModalDriver driver(File("never.exr"));
      QMetaObject::invokeMethod(&w, slot);
      QCOMPARE(driver.dialogs, 0);
      QCOMPARE(driver.messages.size(), 1);
      QVERIFY2(driver.messages[0].contains(empty + " has no decomposition"),
               qPrintable(driver.messages[0]));
    }
    QCOMPARE(QDir(empty).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    QVERIFY(!QFile::exists(File("never.exr")));
  }

  void failuresAreReportedAndLeaveNoFile() {
    KalvoWidget w(_data.toStdString());
    const QString bad = File("no folder/x.png");
    {
      ModalDriver driver(bad, "PNG image, 8 bits per channel (*.png)");
      Button(w, "Export image...")->click();
      QCOMPARE(driver.messages.size(), 1);
      QVERIFY2(driver.messages[0].contains(bad), qPrintable(driver.messages[0]));
    }
    QVERIFY(!QFile::exists(bad));
    QFile f(File("junk.kalvo"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not settings\n");
    f.close();
    const QString before = Sliders(w)[0]->valueField->text();
    {
      ModalDriver driver(File("junk.kalvo"));
      Button(w, "Load settings...")->click();
      QCOMPARE(driver.messages.size(), 1);
      QVERIFY2(driver.messages[0].contains("is not a Kalvo settings file"),
               qPrintable(driver.messages[0]));
    }
    QCOMPARE(Sliders(w)[0]->valueField->text(), before);
  }
};

int main(int argc, char** argv) {
  // Qt's own dialog, so that the test can answer it.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication app(argc, argv);
  WindowExportTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "WindowExportTest.moc"
