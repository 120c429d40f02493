// ViewTransform: fit, 1:1, zoom about a point and pan, with the picture kept in the view.
#include "ViewTransform.h"

#include <algorithm>
#include <cmath>

// Keeps a scale, in view pixels per picture pixel, and an origin, the picture point at the view's
// top-left corner. Changes that hold a point still read it first, then set the scale and derive
// the origin from both; each change ends in Keep, which centres or limits the origin. While
// _fitted is set, SetView fits again; zooming, panning and 1:1 clear it.
void ViewTransform::SetPicture(int w, int h) {
  _pw = std::max(0, w);
  _ph = std::max(0, h);
  Fit();
}

void ViewTransform::SetView(int w, int h) {
  // Read before the size changes, because the centre belongs to the old view.
  const double cx = ToPictureX(_vw / 2.0);
  const double cy = ToPictureY(_vh / 2.0);
  _vw = std::max(1, w);
  _vh = std::max(1, h);
  if (_fitted) {
    Fit();
    return;
  }
  // A larger view can raise MinScale above the current scale.
  _scale = std::max(_scale, MinScale());
  _ox = cx - _vw / 2.0 / _scale;
  _oy = cy - _vh / 2.0 / _scale;
  Keep();
}

double ViewTransform::FitScale() const {
  if (_pw == 0 || _ph == 0) return 1.0;
  return std::min(static_cast<double>(_vw) / _pw, static_cast<double>(_vh) / _ph);
}

// The cap at 1 lets a picture smaller than the view be shown at 1:1, below its fit scale.
double ViewTransform::MinScale() const { return std::min(1.0, FitScale()); }

void ViewTransform::Fit() {
  _scale = std::min(kMaxScale, FitScale());
  _fitted = true;
  Keep();
}

void ViewTransform::OneToOne() {
  const double cx = ToPictureX(_vw / 2.0);
  const double cy = ToPictureY(_vh / 2.0);
  _scale = 1.0;
  _fitted = false;
  _ox = cx - _vw / 2.0;
  _oy = cy - _vh / 2.0;
  Keep();
}

void ViewTransform::ZoomAbout(double vx, double vy, double factor) {
  const double px = ToPictureX(vx);
  const double py = ToPictureY(vy);
  _scale = std::clamp(_scale * factor, MinScale(), kMaxScale);
  _fitted = false;
  // Puts the same picture point back under (vx, vy): point 100 at view position 50 and scale 2
  // needs origin 75.
  _ox = px - vx / _scale;
  _oy = py - vy / _scale;
  Keep();
}

void ViewTransform::PanBy(double dx, double dy) {
  _ox -= dx / _scale;
  _oy -= dy / _scale;
  _fitted = false;
  Keep();
}

void ViewTransform::TakeOver(const ViewTransform& Other) {
  _vw = Other._vw;
  _vh = Other._vh;
  if (Other._fitted || Other._pw == 0 || Other._ph == 0) {
    Fit();
    return;
  }
  // Other's picture point p is this picture's p * (this size / Other's size), per axis.
  const double kx = static_cast<double>(_pw) / Other._pw;
  const double ky = static_cast<double>(_ph) / Other._ph;
  const double cx = Other.ToPictureX(Other._vw / 2.0) * kx;
  const double cy = Other.ToPictureY(Other._vh / 2.0) * ky;
  // Dividing by kx keeps the same share of the width in view: a picture twice as wide takes half
  // the scale.
  _scale = std::clamp(Other._scale / kx, MinScale(), kMaxScale);
  _fitted = false;
  _ox = cx - _vw / 2.0 / _scale;
  _oy = cy - _vh / 2.0 / _scale;
  Keep();
}

void ViewTransform::Keep() {
  const auto keep = [this](double& o, int picture, int view) {
    const double shown = view / _scale;  // picture pixels across the view
    if (picture <= shown)
      o = (picture - shown) / 2.0;
    else
      o = std::clamp(o, 0.0, picture - shown);
  };
  keep(_ox, _pw, _vw);
  keep(_oy, _ph, _vh);
  if (_scale == 1.0) {
    // Whole-pixel origins at 1:1: each view pixel then shows exactly one picture pixel.
    _ox = std::floor(_ox + 0.5);
    _oy = std::floor(_oy + 0.5);
  }
}
