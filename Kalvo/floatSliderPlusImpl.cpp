// FloatSliderPlus: text field and slider kept in step under the guard `stuck`.
#include "floatSliderPlusImpl.h"

#include <QEvent>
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
  return QWidget::eventFilter(watched, event);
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
