// MyViewer: the equalizer's OpenGL image view.
//
// With a frame source (the window's), it shows the picture through a ViewTransform: fitted
// whole at the start, the wheel zooming about the pointer, a drag with the left button panning,
// F (or 0, or a double click) fitting and 1 giving 1:1, + and - zooming about the centre; B held
// down asks for the untouched picture (originalHeld). Each frame is recomposed by the source
// only when something changed, at the resolution shown, and drawn as a texture.
//
// Without a source it draws the caller-owned RGBA float buffer, rows bottom to top, from the
// lower-left corner; the owner changes it in place and calls update().
#ifndef MYVIEWER_H
#define MYVIEWER_H

#include <QGLViewer/qglviewer.h>

#include <QPoint>
#include <functional>

#include "PreviewRecomposer.h"
#include "ViewTransform.h"

class MyViewer : public QGLViewer {
  Q_OBJECT

 public:
  using FrameSource = std::function<void(const ViewTransform&, PreviewFrame&)>;

  // No parent widget and no shared context: the caller's layout makes the view a child.
  MyViewer(QWidget* parent, int w, int h, const float* pix);
  ~MyViewer() override;

  void setFrameSource(FrameSource source);
  // Asks for a new frame from the source and a redraw.
  void invalidateFrame();

  const ViewTransform& view() const { return _view; }
  // The last frame drawn.
  const PreviewFrame& frame() const { return _frame; }

  // Layouts size a child from its hint: the window asks for the picture's size, bounded by the
  // screen.
  void setPreferredSize(const QSize& s) {
    _preferred = s;
    updateGeometry();  // layouts keep the old hint until told
  }
  QSize sizeHint() const override { return _preferred; }

 public slots:
  void fitView();
  void oneToOne();
  void zoomAbout(double vx, double vy, double factor);
  void panBy(double dx, double dy);
  // Shows what other shows, other's picture being this one at another size
  // (ViewTransform::TakeOver).
  void takeViewOf(const MyViewer& other);

 signals:
  void viewChanged();
  void originalHeld(bool held);

 protected:
  void initializeGL() override;
  void draw() override;
  void resizeGL(int width, int height) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void Changed();
  void DrawFrame();

  int _w;
  int _h;
  const float* _pix;
  ViewTransform _view;
  FrameSource _source;
  PreviewFrame _frame;
  bool _stale = true;
  unsigned int _texture = 0;
  int _textureW = -1;
  int _textureH = -1;
  bool _dragging = false;
  QPoint _last;
  QSize _preferred;
};

#endif
