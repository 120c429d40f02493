// MyViewer: an OpenGL view that draws a caller-owned RGBA float buffer, rows bottom to top.
//
// The buffer is never copied: the owner changes it in place and calls update() to redraw.
#ifndef MYVIEWER_H
#define MYVIEWER_H

#include <QGLViewer/qglviewer.h>

class MyViewer : public QGLViewer {
 public:
  // No parent widget and no shared context: the caller's layout makes the view a child.
  MyViewer(QWidget* parent, int w, int h, const float* pix);

  // Layouts size a child from its hint, not from resize(): asking for the picture's size makes
  // the window open on the whole picture (Qt still bounds a new window by the screen).
  QSize sizeHint() const override { return QSize(_w, _h); }

 protected:
  void draw() override;

 private:
  int _w;
  int _h;
  const float* _pix;
};

#endif
