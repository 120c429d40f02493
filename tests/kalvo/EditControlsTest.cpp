// The window's editing controls in a real X server: undo, redo and reset by keys and buttons,
// solo that keeps the gains, the double click, the wheel and the Shift drag on a slider.
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <vector>

#include "DecompositionFiles.h"
#include "KalvoWidget.h"
#include "Recompose.h"
#include "WindowDriver.h"
#include "floatSliderPlusImpl.h"

namespace {

const int kRows = 6;
const int kCols = 7;

double ModeValue(int k, int r, int c) {
  return -0.3 + 0.1 * k + 0.02 * (k + 1) * ((r * 3 + c) % 5);
}

// The full image the window would save for these gains, computed here from the same grids.
std::vector<float> Expected(const std::vector<float>& gains, bool mean) {
  std::vector<std::vector<float>> modes(3), ratios(3);
  RecomposeInput in;
  in.n = kRows * kCols;
  for (int k = 0; k < 3; ++k) {
    for (int r = kRows - 1; r >= 0; --r)  // display order: the last row first
      for (int c = 0; c < kCols; ++c) {
        modes[k].push_back(static_cast<float>(ModeValue(k, r, c)));
        ratios[k].push_back(static_cast<float>(0.8 + 0.1 * k));
      }
    in.modes.push_back(modes[k].data());
    in.ratios[k] = ratios[k].data();
  }
  std::vector<float> pix(4 * in.n);
  Recompose(in, gains, mean, 2.2f, ShowEqualized, pix.data());
  return pix;
}

std::vector<float> Shown(KalvoWidget& w) {
  const float* p = w.exactImage();
  return std::vector<float>(p, p + 4 * kRows * kCols);
}

QStringList Texts(KalvoWidget& w) {
  QStringList t;
  for (auto* s : Sliders(w)) t << s->valueField->text();
  return t;
}

// Types `text` over the field's content and confirms it, as a user does.
void Type(FloatSliderPlus* s, const QString& text) {
  s->valueField->setFocus();
  s->valueField->selectAll();
  QTest::keyClicks(s->valueField, text);
  QTest::keyClick(s->valueField, Qt::Key_Return);
}

}  // namespace

class EditControlsTest : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;

  void Open(KalvoWidget& w) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, kXServerWaitMs));
    // The window's shortcuts answer in the active window; with no window manager the test
    // makes it so.
    QApplication::setActiveWindow(&w);
    QCOMPARE(QApplication::activeWindow(), &w);
  }

 private slots:
  void initTestCase() {
    QVERIFY(WriteDecompositionFiles(
        _dir.path().toStdString(), kRows, kCols, 3, [](int ch, int, int) { return 0.8 + 0.1 * ch; },
        ModeValue));
  }

  void undoRedoAndResetByKeysAndButtons() {
    KalvoWidget w(_dir.path().toStdString());
    Open(w);
    const auto sliders = Sliders(w);
    QPushButton* undo = Button(w, "Undo");
    QPushButton* redo = Button(w, "Redo");
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    Type(sliders[0], "2.25");  // four keystrokes, one step
    w.findChild<QCheckBox*>()->click();
    Type(sliders[2], "0.5");
    QCOMPARE(Texts(w), (QStringList{"2.25", "1", "0.5"}));
    // The field has the focus: the keys still undo the window's edits.
    QTest::keyClick(sliders[2]->valueField, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Texts(w), (QStringList{"2.25", "1", "1"}));
    QVERIFY(w.findChild<QCheckBox*>()->isChecked());
    undo->click();
    QVERIFY(!w.findChild<QCheckBox*>()->isChecked());
    QCOMPARE(Shown(w), Expected({2.25f, 1, 1}, false));
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Texts(w), (QStringList{"1", "1", "1"}));
    QVERIFY(!undo->isEnabled());
    QCOMPARE(Shown(w), Expected({1, 1, 1}, false));
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    redo->click();
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!redo->isEnabled());
    QCOMPARE(Texts(w), (QStringList{"2.25", "1", "0.5"}));
    QCOMPARE(Shown(w), Expected({2.25f, 1, 0.5f}, true));

    // Reset: every gain 1, around-mean kept; one step back gives the gains again.
    Button(w, "Reset")->click();
    QCOMPARE(Texts(w), (QStringList{"1", "1", "1"}));
    QCOMPARE(Shown(w), Expected({1, 1, 1}, true));
    undo->click();
    QCOMPARE(Texts(w), (QStringList{"2.25", "1", "0.5"}));

    // A double click on a slider resets that gain alone, as a step of its own.
    QTest::mouseDClick(sliders[0]->slider, Qt::LeftButton);
    QCOMPARE(Texts(w), (QStringList{"1", "1", "0.5"}));
    QCOMPARE(Shown(w), Expected({1, 1, 0.5f}, true));
    undo->click();
    QCOMPARE(Texts(w), (QStringList{"2.25", "1", "0.5"}));
  }

  // Solo shows one mode without changing any gain; leaving it shows the edit as it was.
  void soloKeepsTheEdit() {
    KalvoWidget w(_dir.path().toStdString());
    Open(w);
    const auto sliders = Sliders(w);
    Type(sliders[0], "2");
    auto* spin = w.findChild<QSpinBox*>();
    for (bool mean : {false, true}) {
      if (mean) w.findChild<QCheckBox*>()->click();
      spin->setValue(1);
      QCOMPARE(Texts(w), (QStringList{"2", "1", "1"}));
      QCOMPARE(Shown(w), Expected({0, 1, 0}, mean));
      spin->setValue(-1);
      QCOMPARE(Texts(w), (QStringList{"2", "1", "1"}));
      QCOMPARE(Shown(w), Expected({2, 1, 1}, mean));
    }
    // Solo is a view, not an edit: nothing to undo but the two real changes.
    Button(w, "Undo")->click();
    Button(w, "Undo")->click();
    QVERIFY(!Button(w, "Undo")->isEnabled());
  }

  void theWheelStepsAHundredthAndShiftDragsTenTimesFiner() {
    KalvoWidget w(_dir.path().toStdString());
    Open(w);
    FloatSliderPlus* s = Sliders(w)[1];
    QSignalSpy changed(s, SIGNAL(valueChanged(float)));
    const QPoint mid = s->slider->rect().center();
    const auto wheel = [&](int delta) {
      QWheelEvent e(QPointF(mid), QPointF(s->slider->mapToGlobal(mid)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(s->slider, &e);
    };
    wheel(120);
    QCOMPARE(s->valueField->text(), QString("1.01"));
    wheel(-240);
    QCOMPARE(s->valueField->text(), QString("0.99"));
    QCOMPARE(changed.count(), 2);
    Type(s, "1.013");  // off the grid: the wheel goes to the next hundredth
    changed.clear();
    wheel(120);
    QCOMPARE(s->valueField->text(), QString("1.02"));
    QCOMPARE(changed.count(), 1);

    // A plain drag crosses the range (-1 to 3) over the slider's width; with Shift, a tenth.
    const auto mouse = [&](QEvent::Type t, int x, Qt::MouseButtons b, Qt::KeyboardModifiers m) {
      QMouseEvent e(t, QPointF(x, mid.y()), Qt::LeftButton, b, m);
      QApplication::sendEvent(s->slider, &e);
    };
    const int x0 = 20, dx = 30;
    mouse(QEvent::MouseButtonPress, x0, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseMove, x0 + dx, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, x0 + dx, Qt::NoButton, Qt::ShiftModifier);
    const double step = 4.0 / s->slider->width() / 10.0;
    QCOMPARE(s->value(), static_cast<float>(1.02f + dx * step));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(Shown(w), Expected({1, s->value(), 1}, false));
    // The drag is one step back.
    Button(w, "Undo")->click();
    QCOMPARE(s->valueField->text(), QString("1.02"));
  }
};

QTEST_MAIN(EditControlsTest)
#include "EditControlsTest.moc"
