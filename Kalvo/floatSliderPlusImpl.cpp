// FloatSliderPlus: text field and slider kept in step under the guard `stuck`.
#include "floatSliderPlusImpl.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Parses a float the way the field is read everywhere. Text that is not a number, and the
// words for infinity and NaN, count as not a number: a NaN coefficient would poison every
// recomposed pixel.
bool ParseFloat(const QString& s, float& v) {
  bool ok = false;
  const float f = s.toFloat(&ok);
  if (!ok || !std::isfinite(f)) return false;
  v = f;
  return true;
}

float ParseOrZero(const QString& s) {
  float v = 0.0f;
  return ParseFloat(s, v) ? v : 0.0f;
}

}  // namespace

FloatSliderPlus::FloatSliderPlus(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  connect(valueField, SIGNAL(textChanged(QString)), this, SLOT(UpdateFromTextField(QString)));
  connect(slider, SIGNAL(valueChanged(int)), this, SLOT(UpdateFromSlider(int)));
  N = static_cast<unsigned int>(width());
  min = 1;
  max = 100;
  logarithmic = false;
  stuck = false;
  slider->setMinimum(0);
  slider->setMaximum(static_cast<int>(N));
  valueField->installEventFilter(this);
  slider->installEventFilter(this);
  connect(slider, &QSlider::sliderReleased, this, &FloatSliderPlus::editFinished);
  connect(valueField, &QLineEdit::editingFinished, this, &FloatSliderPlus::editFinished);
  _reset = min;
  setValue(min);
}

void FloatSliderPlus::Accept(const QString& text) {
  _accepted = text;
  if (!_refused) return;
  _refused = false;
  valueField->setStyleSheet(QString());
  valueField->setToolTip(QString());
}

void FloatSliderPlus::Refuse() {
  if (_refused) return;
  _refused = true;
  valueField->setStyleSheet(QStringLiteral("QLineEdit { background: #f6b8b8; color: #700000; }"));
  valueField->setToolTip(QStringLiteral("Not a number from %1 to %2: refused; the last accepted "
                                        "value comes back when the field loses focus")
                             .arg(min)
                             .arg(max));
}

void FloatSliderPlus::RestoreAccepted() {
  if (!_refused) return;
  stuck = true;
  valueField->setText(_accepted);
  stuck = false;
  Accept(_accepted);
}

bool FloatSliderPlus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == valueField && event->type() == QEvent::FocusOut) RestoreAccepted();
  // Ctrl+Z and Ctrl+Shift+Z undo the window's edits, also while the field has the focus: the
  // field's own text undo would be one more change of the gain.
  if (watched == valueField && event->type() == QEvent::ShortcutOverride) {
    const auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Z && (k->modifiers() & Qt::ControlModifier)) return true;
  }
  if (watched == slider && SliderEvent(event)) return true;
  return QWidget::eventFilter(watched, event);
}

void FloatSliderPlus::UserSets(float v) {
  v = std::clamp(v, min, max);
  const bool changed = v != value() || _refused;
  setValue(v);
  if (changed) emit valueChanged(v);
}

// Double click, wheel and Shift drag; true when the event was taken here.
bool FloatSliderPlus::SliderEvent(QEvent* event) {
  if (!RangeIsUsable()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonDblClick:
      if (!InRange(_reset)) return false;
      UserSets(_reset);
      emit editFinished();
      return true;
    case QEvent::Wheel: {
      const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
      if (delta == 0) return true;
      // Whole steps of a common wheel (120 units each); a finer wheel steps once per event.
      const int steps = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
      const double grid = std::round(static_cast<double>(value()) / kWheelStep);
      UserSets(static_cast<float>((grid + steps) * kWheelStep));
      emit editFinished();
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() != Qt::LeftButton || !(m->modifiers() & Qt::ShiftModifier)) return false;
      _fine = true;
      _fineX = m->pos().x();
      _fineStart = value();
      return true;
    }
    case QEvent::MouseMove: {
      if (!_fine) return false;
      const int dx = static_cast<QMouseEvent*>(event)->pos().x() - _fineX;
      // A plain drag crosses the range over the slider's width.
      const double perPixel =
          (static_cast<double>(max) - min) / (std::max(1, slider->width()) * kFineFactor);
      UserSets(static_cast<float>(_fineStart + dx * perPixel));
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!_fine) return false;
      _fine = false;
      emit editFinished();
      return true;
    default:
      return false;
  }
}

bool FloatSliderPlus::setProperty(const char* name, const QVariant& value) {
  const QString key = QString::fromLatin1(name);
  if (key == QLatin1String("logarithmic")) {
    logarithmic = value.toBool();
  } else if (key == QLatin1String("min")) {
    min = ParseOrZero(value.toString());
  } else if (key == QLatin1String("max")) {
    max = ParseOrZero(value.toString());
  } else if (key == QLatin1String("value")) {
    setValue(ParseOrZero(value.toString()));
  } else if (key == QLatin1String("label")) {
    nameLabel->setText(value.toString());
  } else {
    return false;
  }
  return true;
}

float FloatSliderPlus::value() const { return ParseOrZero(valueField->text()); }

void FloatSliderPlus::setValue(float v) {
  if (!InRange(v)) return;
  stuck = true;
  valueField->setText(QString::number(v, 'g', 6));
  slider->setValue(PositionOf(v));
  stuck = false;
  Accept(valueField->text());
}

void FloatSliderPlus::setValue(const QString& s) {
  float v = 0.0f;
  if (!ParseFloat(s, v) || !InRange(v)) return;
  stuck = true;
  valueField->setText(s);
  slider->setValue(PositionOf(v));
  stuck = false;
  Accept(s);
}

void FloatSliderPlus::UpdateFromTextField(const QString& s) {
  if (stuck) return;
  stuck = true;
  float v = 0.0f;
  if (ParseFloat(s, v) && InRange(v)) {
    Accept(s);
    slider->setValue(PositionOf(v));
    emit valueChanged(v);
  } else {
    Refuse();
  }
  stuck = false;
}

void FloatSliderPlus::UpdateFromSlider(int p) {
  if (stuck || !RangeIsUsable()) return;
  stuck = true;
  const float v = ValueAt(p);
  valueField->setText(QString::number(v, 'g', 6));
  stuck = false;
  Accept(valueField->text());
  emit valueChanged(v);
}

bool FloatSliderPlus::RangeIsUsable() const { return min < max && (!logarithmic || min > 0.0f); }

bool FloatSliderPlus::InRange(float v) const {
  // Written so that a NaN is out of range.
  return RangeIsUsable() && v >= min && v <= max;
}

// Positions are rounded down, so a value read back through the slider may be one step lower.
int FloatSliderPlus::PositionOf(float v) const {
  if (logarithmic) {
    const double t = static_cast<double>(N) *
                     (std::log(static_cast<double>(v)) - std::log(static_cast<double>(min))) /
                     (std::log(static_cast<double>(max)) - std::log(static_cast<double>(min)));
    return static_cast<int>(std::floor(t));
  }
  const float t = static_cast<float>(N) * (v - min) / (max - min);
  return static_cast<int>(std::floor(t));
}

float FloatSliderPlus::ValueAt(int p) const {
  if (logarithmic) {
    const double lmin = std::log(static_cast<double>(min));
    const double lmax = std::log(static_cast<double>(max));
    return static_cast<float>(std::exp(lmin + (lmax - lmin) * p / static_cast<double>(N)));
  }
  return min + (max - min) * static_cast<float>(p) / static_cast<float>(N);
}
