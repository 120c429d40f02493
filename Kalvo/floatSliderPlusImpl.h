// FloatSliderPlus: a labelled editor for one float, made of a text field and an integer slider
// whose positions 0..N map onto [min, max] linearly or logarithmically.
//
// The text field holds the current value. Field and slider follow each other; the guard `stuck`
// is set while the widget changes its own parts, so only user edits emit valueChanged(float).
// Typed text that is not a number or lies outside [min, max] is shown as refused (the field
// marked) and, when the field loses focus, replaced by the last accepted value.
#ifndef FLOATSLIDERPLUSIMPL_H
#define FLOATSLIDERPLUSIMPL_H

#include <QString>
#include <QVariant>
#include <QWidget>

#include "ui_floatSliderPlus.h"

class FloatSliderPlus : public QWidget, public Ui::floatSliderPlus {
  Q_OBJECT

 public:
  explicit FloatSliderPlus(QWidget* parent = nullptr);

  // Keys "logarithmic", "min", "max", "value", "label". Changing the range moves nothing: set
  // the range first, the value afterwards. Returns false for any other name.
  virtual bool setProperty(const char* name, const QVariant& value);
  // The field's text as a float; 0 when it is not a finite number. Also reports text typed
  // outside the range.
  virtual float value() const;
  // Whether the field holds typed text that was refused.
  bool refused() const { return _refused; }
  // The value a double click on the slider gives back (the range's minimum until set).
  void setResetValue(float v) { _reset = v; }

  // Fine control on the slider: a drag with Shift held moves the value ten times less than a
  // plain drag; each step of the mouse wheel changes it by kWheelStep, to the nearest multiple of
  // kWheelStep. Both emit valueChanged(float) like the user's other edits.
  static constexpr double kWheelStep = 0.01;
  static constexpr double kFineFactor = 10.0;

 public slots:
  // Programmatic changes: ignored outside [min, max]; emit nothing.
  virtual void setValue(float v);
  virtual void setValue(const QString& s);

 signals:
  void valueChanged(float v);
  // One edit by the user is complete: a drag released, a typed value confirmed, a wheel step, a
  // double click. The changes before it belong together.
  void editFinished();

 protected slots:
  void UpdateFromSlider(int p);
  void UpdateFromTextField(const QString& s);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

  float min;
  float max;
  bool logarithmic;
  unsigned int N;
  bool stuck;

 private:
  // A range the mappings can serve: min < max, and min > 0 when logarithmic. Outside it the
  // widget ignores value changes rather than computing positions from infinities or NaNs.
  bool RangeIsUsable() const;
  bool InRange(float v) const;
  int PositionOf(float v) const;
  float ValueAt(int p) const;
  // Marks the field as refused or clears the mark; an accepted text becomes the one to restore.
  void Accept(const QString& text);
  void Refuse();
  void RestoreAccepted();
  // A value the user chose by other means than the field or the slider's own positions: shown,
  // and announced when it changes.
  void UserSets(float v);
  bool SliderEvent(QEvent* event);

  QString _accepted;
  bool _refused = false;
  float _reset;
  // A Shift drag under way: where it started and the value there.
  bool _fine = false;
  int _fineX = 0;
  float _fineStart = 0.0f;
};

#endif
