// ViewTransform: where the picture sits in the image view. Picture and view coordinates both
// count pixels from the lower-left corner with y upwards, as the picture's buffers (display
// order) and OpenGL's window coordinates do; a view point v shows the picture point
// origin + v / scale.
//
// The picture is kept in the view: along an axis where it is smaller than the view it is
// centred, elsewhere no gap is left at either edge. The view opens fitted and refits on a
// resize until the user zooms or pans.
#ifndef VIEWTRANSFORM_H
#define VIEWTRANSFORM_H

class ViewTransform {
 public:
  static constexpr double kMaxScale = 32.0;

  void SetPicture(int w, int h);
  void SetView(int w, int h);

  void Fit();
  void OneToOne();  // one view pixel per picture pixel, the picture point at the centre kept
  // Multiplies the scale by factor about the view point (vx, vy), which keeps showing the same
  // picture point. The scale stays within [MinScale(), kMaxScale].
  void ZoomAbout(double vx, double vy, double factor);
  // Moves the picture by (dx, dy) view pixels.
  void PanBy(double dx, double dy);
  // Takes the view of Other, whose picture is this one at another size (edges on edges, as a
  // reduced copy is made): in a view of Other's size, the same part of the picture at the same
  // size on the screen, about the same centre; fitted when Other is.
  void TakeOver(const ViewTransform& Other);

  double Scale() const { return _scale; }
  double FitScale() const;
  double MinScale() const;  // the fitted scale, or 1 when the picture fits at 1:1
  bool Fitted() const { return _fitted; }
  double OriginX() const { return _ox; }
  double OriginY() const { return _oy; }
  int PictureWidth() const { return _pw; }
  int PictureHeight() const { return _ph; }
  int ViewWidth() const { return _vw; }
  int ViewHeight() const { return _vh; }

  double ToPictureX(double vx) const { return _ox + vx / _scale; }
  double ToPictureY(double vy) const { return _oy + vy / _scale; }
  double ToViewX(double px) const { return (px - _ox) * _scale; }
  double ToViewY(double py) const { return (py - _oy) * _scale; }

 private:
  void Keep();  // applies the centring and edge rules

  int _pw = 0, _ph = 0;
  int _vw = 1, _vh = 1;
  double _scale = 1.0;
  double _ox = 0.0, _oy = 0.0;
  bool _fitted = true;
};

#endif
