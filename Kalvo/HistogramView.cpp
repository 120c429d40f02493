// HistogramView: counts drawn on a square-root scale, so that a spike at black or white does not
// flatten the rest.
#include "HistogramView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(128, 64);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// update() only queues a repaint, so several calls before the event loop runs are normally drawn
// once, with the latest counts.
void HistogramView::setHistogram(const ToneHistogram& h) {
  _h = h;
  update();
}

void HistogramView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The half-pixel inset puts the border of the drawing area on pixel centres, which keeps the
  // one-pixel outlines inside the widget.
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.fillRect(rect(), QColor(32, 32, 32));
  const double step = area.width() / 256.0;
  // The bands the clipping counts cover.
  const QColor band(80, 80, 80);
  p.fillRect(QRectF(area.left(), area.top(), step * (kNearLevels + 1), area.height()), band);
  p.fillRect(QRectF(area.right() - step * (kNearLevels + 1), area.top(), step * (kNearLevels + 1),
                    area.height()),
             band);
  // Starting at 1 avoids a division by zero when every count is zero. One maximum serves all four
  // curves, so their heights can be compared.
  std::uint32_t top = 1;
  for (const auto* c : {&_h.lum, &_h.red, &_h.green, &_h.blue})
    top = std::max(top, *std::max_element(c->begin(), c->end()));
  // With a top count of 10000 and an area 100 pixels high the scale is 1: a count of 100 rises 10
  // pixels, where a linear scale would give it 1.
  const double scale = area.height() / std::sqrt(static_cast<double>(top));
  // Each level is a flat step. A closed curve returns to the baseline at the right for filling.
  const auto curve = [&](const std::array<std::uint32_t, 256>& c, bool closed) {
    QPainterPath path;
    path.moveTo(area.left(), area.bottom());
    for (int l = 0; l < 256; ++l) {
      const double y = area.bottom() - scale * std::sqrt(static_cast<double>(c[l]));
      path.lineTo(area.left() + step * l, y);
      path.lineTo(area.left() + step * (l + 1), y);
    }
    if (closed) path.lineTo(area.right(), area.bottom());
    return path;
  };
  p.setRenderHint(QPainter::Antialiasing, false);
  // The luminance is filled first so that the channel outlines stay visible over it.
  p.fillPath(curve(_h.lum, true), QColor(170, 170, 170, 160));
  const QColor colours[] = {QColor(230, 60, 60), QColor(60, 200, 60), QColor(80, 120, 255)};
  const std::array<std::uint32_t, 256>* channels[] = {&_h.red, &_h.green, &_h.blue};
  for (int c = 0; c < 3; ++c) {
    p.setPen(QPen(colours[c], 1.0));
    p.drawPath(curve(*channels[c], false));
  }
}
