// FloatSliderPlus with Qt Test: ranges, mappings, the rounding down of positions, and the guard
// (programmatic changes emit nothing, each user change emits once).
#include <QSignalSpy>
#include <QtTest>

#include "floatSliderPlusImpl.h"

// Exposes the protected state and lets the test act as the user on the parts.
class TestSlider : public FloatSliderPlus {
 public:
  TestSlider() : FloatSliderPlus(nullptr) {}
  // Logarithmic or linear over [lo, hi], as a data row gives it.
  TestSlider(bool log, double lo, double hi) : TestSlider() {
    // The scale and range go in by property name, through Qt's property system, so these tests
    // also rely on the declared names "logarithmic", "min" and "max".
    setProperty("logarithmic", QVariant(log));
    SetRange(lo, hi);
  }
  using FloatSliderPlus::logarithmic;
  using FloatSliderPlus::max;
  using FloatSliderPlus::min;
  using FloatSliderPlus::N;
  using FloatSliderPlus::stuck;
  // The user drags the slider or edits the text: the parts' own notifications fire.
  void Drag(int p) { slider->setValue(p); }
  // setText() emits textChanged just as a keystroke does, but nothing when the text is already the
  // same; Drag() likewise notifies only when the position really changes.
  void Type(const QString& s) { valueField->setText(s); }
  void SetRange(double lo, double hi) {
    // The ends arrive one at a time, so the widget briefly holds a mixed range: from the initial
    // 1..100, SetRange(-1, 3) passes through -1..100.
    setProperty("min", QVariant(lo));
    setProperty("max", QVariant(hi));
  }
};

// Each test builds its own TestSlider, so no state carries over; a slot ending in _data feeds its
// rows to the slot of the same name without the suffix.
class SliderTest : public QObject {
  Q_OBJECT

 private slots:
  void freshWidget() {
    TestSlider s;
    QCOMPARE(s.valueField->text(), QString("1"));
    QCOMPARE(s.slider->value(), 0);
    QCOMPARE(s.slider->minimum(), 0);
    QCOMPARE(s.slider->maximum(), 200);
    QCOMPARE(s.N, 200u);
    QCOMPARE(s.min, 1.0f);
    QCOMPARE(s.max, 100.0f);
    QVERIFY(!s.logarithmic);
    QVERIFY(!s.stuck);
    QCOMPARE(s.nameLabel->text(), QString("TextLabel1"));
    QCOMPARE(s.windowTitle(), QString("Form1"));
    QCOMPARE(s.size(), QSize(200, 35));
  }

  void programmaticChangesEmitNothing() {
    TestSlider s;
    QSignalSpy spy(&s, SIGNAL(valueChanged(float)));
    s.SetRange(-1, 3);
    // The range moves nothing by itself.
    QCOMPARE(s.valueField->text(), QString("1"));
    // Position 0 now stands for -1 while the text says 1; the two agree again only after the next
    // accepted value.
    QCOMPARE(s.slider->value(), 0);
    // The text is already "1", yet the slider must still move to 200 * (1 + 1) / 4 = 100, so an
    // unchanged text is no reason to skip the update.
    s.setValue(1.0f);
    QCOMPARE(s.valueField->text(), QString("1"));
    QCOMPARE(s.slider->value(), 100);
    s.setValue(5.0f);  // outside: ignored
    s.setValue(-1.5f);
    QCOMPARE(s.valueField->text(), QString("1"));
    QCOMPARE(s.slider->value(), 100);
    s.setValue(QString("2.50"));  // the text is kept as given
    QCOMPARE(s.valueField->text(), QString("2.50"));
    QCOMPARE(s.slider->value(), 175);
    // One text is no number and the other lies above 3; both leave the text and the position as
    // they were.
    s.setValue(QString("abc"));
    s.setValue(QString("3.5"));
    QCOMPARE(s.valueField->text(), QString("2.50"));
    s.setProperty("value", QVariant(0.5));
    QCOMPARE(s.valueField->text(), QString("0.5"));
    QCOMPARE(s.slider->value(), 75);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!s.stuck);
  }

  void positionsRoundDown() {
    TestSlider s;
    s.SetRange(-1, 3);
    s.setValue(0.99f);  // 200 * 1.99 / 4 = 99.5
    QCOMPARE(s.slider->value(), 99);
    // Position 99 alone would give -1 + 4 * 99 / 200 = 0.98, so value() has to come from the text
    // and not from the slider.
    QCOMPARE(s.value(), 0.99f);  // the field keeps the exact value
    s.setValue(-0.99f);          // 0.5
    QCOMPARE(s.slider->value(), 0);
  }

  void userDragEmitsOnce_data() {
    QTest::addColumn<bool>("log");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("emitted");
    QTest::newRow("top") << false << -1.0 << 3.0 << 200 << "3" << 3.0f;
    QTest::newRow("bottom") << false << -1.0 << 3.0 << 0 << "-1" << -1.0f;
    QTest::newRow("inside") << false << -1.0 << 3.0 << 150 << "2" << 2.0f;
    // Halfway along a logarithmic scale is the geometric mean: 1 * 100^(100 / 200) = 10.
    QTest::newRow("log middle") << true << 1.0 << 100.0 << 100 << "10" << 10.0f;
    QTest::newRow("log top") << true << 1.0 << 100.0 << 200 << "100" << 100.0f;
  }
  void userDragEmitsOnce() {
    QFETCH(bool, log);
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(float, emitted);
    TestSlider s(log, lo, hi);
    // A fresh slider stands at 0 and would not notify when dragged to 0, so the "bottom" row needs
    // this. The start is position 25 on the linear rows and 17 on the logarithmic ones, never a
    // row's target.
    s.setValue(static_cast<float>(lo) + 0.5f);  // somewhere else first
    QSignalSpy spy(&s, SIGNAL(valueChanged(float)));
    s.Drag(position);
    QCOMPARE(s.valueField->text(), text);
    // The drag rewrites the text, whose own notification must not emit a second time.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toFloat(), emitted);
    QCOMPARE(s.value(), emitted);
    QVERIFY(!s.stuck);
  }

  void typing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("position");
    QTest::addColumn<float>("value");
    QTest::newRow("inside") << "2.5" << true << 175 << 2.5f;
    QTest::newRow("upper end") << "3" << true << 200 << 3.0f;
    QTest::newRow("lower end") << "-1" << true << 0 << -1.0f;
    // In the refused rows the slider keeps 100, set by setValue(1) beforehand, while value() still
    // reports the number typed.
    QTest::newRow("above") << "7" << false << 100 << 7.0f;
    QTest::newRow("just above") << "3.001" << false << 100 << 3.001f;
    QTest::newRow("below") << "-1.5" << false << 100 << -1.5f;
    // Text without a finite number reads as 0, which lies inside -1..3. Acceptance therefore can't
    // be judged from value() alone: an accepted 0 would move the slider to 50.
    QTest::newRow("not a number") << "abc" << false << 100 << 0.0f;
    QTest::newRow("empty") << "" << false << 100 << 0.0f;
    QTest::newRow("nan") << "nan" << false << 100 << 0.0f;
    QTest::newRow("inf") << "inf" << false << 100 << 0.0f;
  }
  void typing() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(int, position);
    QFETCH(float, value);
    TestSlider s;
    s.SetRange(-1, 3);
    s.setValue(1.0f);
    QSignalSpy spy(&s, SIGNAL(valueChanged(float)));
    s.Type(typed);
    QCOMPARE(s.valueField->text(), typed);  // the text stays, accepted or not
    QCOMPARE(s.slider->value(), position);
    QCOMPARE(s.value(), value);
    QCOMPARE(spy.count(), accepted ? 1 : 0);
    // A refused text leaves the spy empty, so its first entry may be read only here.
    if (accepted) QCOMPARE(spy.at(0).at(0).toFloat(), value);
    QVERIFY(!s.stuck);
  }

  void keystrokesEmitOncePerAcceptedText() {
    TestSlider s;
    s.SetRange(-1, 3);
    s.setValue(1.0f);
    // Without this the keystrokes would be added to the "1" already there.
    s.valueField->clear();
    QSignalSpy spy(&s, SIGNAL(valueChanged(float)));
    QTest::keyClicks(s.valueField, "2.5");  // "2", "2." and "2.5" are each a number
    // "2" and "2." are the same number and both emit, so equal values in a row are not merged.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.last().at(0).toFloat(), 2.5f);
    QCOMPARE(s.slider->value(), 175);
  }

  void properties() {
    TestSlider s;
    QVERIFY(s.setProperty("label", QVariant(QString("Mode coefficient 3"))));
    QCOMPARE(s.nameLabel->text(), QString("Mode coefficient 3"));
    // The property exists, so the call succeeds although the text is no number; the conversion
    // gives 0 and min takes it.
    QVERIFY(s.setProperty("min", QVariant(QString("abc"))));
    QCOMPARE(s.min, 0.0f);
    QVERIFY(s.setProperty("max", QVariant(QString("2.5"))));
    QCOMPARE(s.max, 2.5f);
    QVERIFY(!s.setProperty("Max", QVariant(7.0)));  // names are case-sensitive
    QCOMPARE(s.max, 2.5f);
    QVERIFY(!s.setProperty("colour", QVariant(1)));
  }

  void unusableRangesMoveNothing_data() {
    QTest::addColumn<bool>("log");
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::newRow("reversed") << false << 3.0 << -1.0;
    QTest::newRow("empty") << false << 2.0 << 2.0;
    QTest::newRow("log through zero") << true << 0.0 << 10.0;
    QTest::newRow("log negative") << true << -1.0 << 10.0;
  }
  void unusableRangesMoveNothing() {
    QFETCH(bool, log);
    QFETCH(double, lo);
    QFETCH(double, hi);
    TestSlider s(log, lo, hi);
    QSignalSpy spy(&s, SIGNAL(valueChanged(float)));
    // 2 lies between the two ends, or on them, in all four rows, so it is the range that gets it
    // refused and not the value.
    s.setValue(2.0f);
    s.setValue(QString("2"));
    QCOMPARE(s.valueField->text(), QString("1"));
    s.Drag(50);
    s.Type("2");
    // The handle stays where the drag left it: the typed "2" doesn't move it, and the unusable
    // range doesn't push it back.
    QCOMPARE(s.slider->value(), 50);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!s.stuck);
  }
};

// The class is declared in a .cpp file, so its moc output has to be included below for the
// Q_OBJECT code to be built.
QTEST_MAIN(SliderTest)
#include "SliderTest.moc"
