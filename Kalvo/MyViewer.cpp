// MyViewer: draws its buffer at OpenGL's initial raster position, the lower-left corner.
#include "MyViewer.h"

MyViewer::MyViewer(QWidget* /*parent*/, int w, int h, const float* pix)
    : QGLViewer(nullptr, Qt::WindowFlags()), _w(w), _h(h), _pix(pix) {
  resize(w, h);
}

void MyViewer::draw() {
  if (_pix != nullptr) glDrawPixels(_w, _h, GL_RGBA, GL_FLOAT, _pix);
  glFlush();
}
