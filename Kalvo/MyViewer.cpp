// MyViewer: the frame as a texture on a quad placed by the view transform.
#include "MyViewer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

MyViewer::MyViewer(QWidget* /*parent*/, int w, int h, const float* pix)
    : QGLViewer(nullptr, Qt::WindowFlags()), _w(w), _h(h), _pix(pix), _preferred(w, h) {
  _view.SetPicture(w, h);
  resize(w, h);
  setFocusPolicy(Qt::StrongFocus);
}

MyViewer::~MyViewer() {
  if (_texture != 0 && context() != nullptr) {
    makeCurrent();
    glDeleteTextures(1, &_texture);
    doneCurrent();
  }
}

void MyViewer::setFrameSource(FrameSource source) {
  _source = std::move(source);
  invalidateFrame();
}

void MyViewer::invalidateFrame() {
  _stale = true;
  update();
}

void MyViewer::Changed() {
  invalidateFrame();
  emit viewChanged();
}

void MyViewer::fitView() {
  _view.Fit();
  Changed();
}

void MyViewer::oneToOne() {
  _view.OneToOne();
  Changed();
}

void MyViewer::zoomAbout(double vx, double vy, double factor) {
  _view.ZoomAbout(vx, vy, factor);
  Changed();
}

void MyViewer::panBy(double dx, double dy) {
  _view.PanBy(dx, dy);
  Changed();
}

void MyViewer::takeViewOf(const MyViewer& other) {
  _view.TakeOver(other._view);
  Changed();
}

void MyViewer::initializeGL() {
  // A new context (the view is re-parented into the window's layout after it was made): the
  // texture of the old one is gone.
  QGLViewer::initializeGL();
  _texture = 0;
  _textureW = _textureH = -1;
  _stale = true;
}

void MyViewer::resizeGL(int width, int height) {
  QGLViewer::resizeGL(width, height);
  _view.SetView(width, height);
  Changed();
}

void MyViewer::draw() {
  if (_source)
    DrawFrame();
  else if (_pix != nullptr)
    glDrawPixels(_w, _h, GL_RGBA, GL_FLOAT, _pix);
  glFlush();
}

void MyViewer::DrawFrame() {
  if (_texture == 0) glGenTextures(1, &_texture);
  glBindTexture(GL_TEXTURE_2D, _texture);
  if (_stale) {
    _source(_view, _frame);
    _stale = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const int w = _frame.rect.Width();
    const int h = _frame.rect.Height();
    // A frame of the size of the last one reuses its texture's storage.
    if (w == _textureW && h == _textureH) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, _frame.rgba.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   _frame.rgba.data());
      _textureW = w;
      _textureH = h;
    }
  }
  if (_frame.rect.Count() == 0) return;
  // Blocky pixels from 1:1 on, so that single pixels can be judged; a smooth reduction below.
  const bool magnified = _view.Scale() * _frame.factor >= 1.0 - 1e-9;
  const GLint filter = magnified ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  const double f = _frame.factor;
  const double x0 = _view.ToViewX(_frame.rect.x0 * f);
  const double x1 = _view.ToViewX(_frame.rect.x1 * f);
  const double y0 = _view.ToViewY(_frame.rect.y0 * f);
  const double y1 = _view.ToViewY(_frame.rect.y1 * f);

  startScreenCoordinatesSystem(true);  // window pixels, origin at the lower-left corner
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2d(0, 0);
  glVertex2d(x0, y0);
  glTexCoord2d(1, 0);
  glVertex2d(x1, y0);
  glTexCoord2d(1, 1);
  glVertex2d(x1, y1);
  glTexCoord2d(0, 1);
  glVertex2d(x0, y1);
  glEnd();
  glPopAttrib();
  stopScreenCoordinatesSystem();
}

void MyViewer::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    _dragging = true;
    _last = e->pos();
  }
  e->accept();
}

void MyViewer::mouseMoveEvent(QMouseEvent* e) {
  if (_dragging) {
    const QPoint d = e->pos() - _last;
    _last = e->pos();
    panBy(d.x(), -d.y());  // Qt's y runs down, the view's up
  }
  e->accept();
}

void MyViewer::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) _dragging = false;
  e->accept();
}

void MyViewer::mouseDoubleClickEvent(QMouseEvent* e) {
  fitView();
  e->accept();
}

void MyViewer::wheelEvent(QWheelEvent* e) {
  // One notch (120) zooms by the square root of 2.
  const double notches = e->angleDelta().y() / 120.0;
  if (notches != 0.0) {
    // The centre of the pixel under the pointer, in view coordinates (y up).
    const QPointF p = e->position();
    zoomAbout(p.x() + 0.5, height() - p.y() - 0.5, std::pow(2.0, notches / 2.0));
  }
  e->accept();
}

void MyViewer::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F:
    case Qt::Key_0:
      fitView();
      break;
    case Qt::Key_1:
      oneToOne();
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoomAbout(width() / 2.0, height() / 2.0, std::sqrt(2.0));
      break;
    case Qt::Key_Minus:
      zoomAbout(width() / 2.0, height() / 2.0, 1.0 / std::sqrt(2.0));
      break;
    case Qt::Key_B:
      if (!e->isAutoRepeat()) emit originalHeld(true);
      break;
    default:
      // Not QGLViewer's camera and window keys: this view has no camera to move.
      QOpenGLWidget::keyPressEvent(e);
      return;
  }
  e->accept();
}

void MyViewer::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_B && !e->isAutoRepeat()) {
    emit originalHeld(false);
    e->accept();
    return;
  }
  QOpenGLWidget::keyReleaseEvent(e);
}
