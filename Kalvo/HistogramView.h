// HistogramView: the shown picture's histogram, luminance as a grey area and red, green and
// blue as lines, on the 8-bit display scale; the bands within 2 levels of black and white are
// shaded.
#ifndef HISTOGRAMVIEW_H
#define HISTOGRAMVIEW_H

#include <QWidget>

#include "ToneHistogram.h"

class HistogramView : public QWidget {
  Q_OBJECT

 public:
  explicit HistogramView(QWidget* parent = nullptr);
  void setHistogram(const ToneHistogram& h);
  const ToneHistogram& histogram() const { return _h; }
  QSize sizeHint() const override { return QSize(256, 96); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ToneHistogram _h;
};

#endif
