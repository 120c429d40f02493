// PreviewRecomposer: level choice, visible region and the fast recomposition of the frame.
#include "PreviewRecomposer.h"

#include <algorithm>
#include <cmath>

#include "Recompose.h"

namespace {

// Recomposes only the part of the picture the view shows, from a reduced copy that suits the zoom.
// Place chooses the level and then the rectangle on that level, and Fill reads both from the
// frame, so Place must run first; one Render also needs the rectangle to choose its thread count.
// The copies and the mode means are made once, in the constructor, and serve every frame.
RecomposeInput InputOf(const PlaneSet& p) {
  RecomposeInput in;
  in.modes = p.modes;
  for (int c = 0; c < 3; ++c) in.ratios[c] = p.ratios[c];
  in.n = static_cast<std::size_t>(p.w) * p.h;
  return in;
}

}  // namespace

// The means come from the full-size planes and are used at each level, so changing level does not
// shift them.
PreviewRecomposer::PreviewRecomposer(const PlaneSet& full, float gamma, unsigned threads)
    : _copies(full, gamma, threads),
      _means(ModeMeans(InputOf(full), true, threads)),
      _gamma(gamma) {}

int PreviewRecomposer::LevelFor(double scale) const {
  int l = 0;
  // The small margins keep a scale of exactly 1/2^l on level l despite rounding.
  while (l + 1 < _copies.Levels() && std::ldexp(1.0, l + 1) * scale <= 1.0 + 1e-9) ++l;
  // Accepts a coarser copy enlarged up to 1.5 times: at scale 0.3 the loop stops at level 1, and 4
  // * 0.3 = 1.2 moves it to level 2.
  if (scale < 1.0 && l + 1 < _copies.Levels() && std::ldexp(1.0, l + 1) * scale <= 1.5 + 1e-9) ++l;
  return l;
}

PixelRect PreviewRecomposer::VisibleRect(const ViewTransform& view, int level) const {
  const PlaneSet& p = _copies.Level(level);
  const double f = std::ldexp(1.0, level);
  const double x0 = view.ToPictureX(0) / f;
  const double y0 = view.ToPictureY(0) / f;
  const double x1 = view.ToPictureX(view.ViewWidth()) / f;
  const double y1 = view.ToPictureY(view.ViewHeight()) / f;
  PixelRect r;
  // Floor and ceil round outwards, so partly shown pixels are included. The far edges are clamped
  // from the near ones, which keeps the width and height from going negative.
  r.x0 = std::clamp(static_cast<int>(std::floor(x0)), 0, p.w);
  r.y0 = std::clamp(static_cast<int>(std::floor(y0)), 0, p.h);
  r.x1 = std::clamp(static_cast<int>(std::ceil(x1)), r.x0, p.w);
  r.y1 = std::clamp(static_cast<int>(std::ceil(y1)), r.y0, p.h);
  return r;
}

void PreviewRecomposer::Place(const ViewTransform& view, PreviewFrame& frame) const {
  frame.level = LevelFor(view.Scale());
  frame.factor = 1 << frame.level;
  frame.rect = VisibleRect(view, frame.level);
}

void PreviewRecomposer::Fill(const std::vector<float>& coefs, bool avPolicy, int showWhat,
                             PreviewFrame& frame, unsigned threads) const {
  frame.rgba.resize(4 * frame.rect.Count());
  FastRecomposeSettings set;
  set.coefs = coefs;
  // Zero means stand for the policy being off, as in ModeMeans.
  set.means = avPolicy ? _means : std::vector<float>(_means.size(), 0.0f);
  set.gamma = _gamma;
  set.showWhat = showWhat;
  set.softClip = _softClip;
  FastRecomposeBytes(_copies.Level(frame.level), set, frame.rect, frame.rgba.data(), threads);
}

void PreviewRecomposer::Render(const ViewTransform& view, const std::vector<float>& coefs,
                               bool avPolicy, int showWhat, PreviewFrame& frame,
                               unsigned threads) const {
  Place(view, frame);
  Fill(coefs, avPolicy, showWhat, frame, threads);
}

void PreviewRecomposer::Render(const ViewTransform& view, const std::vector<float>& coefs,
                               bool avPolicy, int showWhat, PreviewFrame& frame) const {
  Place(view, frame);
  Fill(coefs, avPolicy, showWhat, frame, FrameThreads(frame.rect.Count()));
}
