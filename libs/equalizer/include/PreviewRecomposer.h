// PreviewRecomposer: the frame the image view shows, recomposed at the resolution it is shown
// at. Smaller than 1:1 it reads a reduced copy: the lowest resolution that is still at least
// the view's, or the next lower one when that one is enlarged by no more than 1.5 (then the
// frame has fewer than half the pixels); at 1:1 and beyond, the full-resolution planes. Either
// way only the part of the picture inside the view is recomposed, by FastRecomposeBytes, so a
// frame never has more than 16/9 of the view's pixels.
#ifndef PREVIEWRECOMPOSER_H
#define PREVIEWRECOMPOSER_H

#include <cstdint>
#include <vector>

#include "FastRecompose.h"
#include "PlaneSet.h"
#include "ReducedCopies.h"
#include "ViewTransform.h"

struct PreviewFrame {
  int level = 0;                   // the reduced copy it was recomposed from
  int factor = 1;                  // 2^level: picture pixels per frame pixel along each axis
  PixelRect rect;                  // the frame's pixels, in the level's pixels
  std::vector<std::uint8_t> rgba;  // rect.Count() pixels, rows from rect.y0 upwards
};

class PreviewRecomposer {
 public:
  // full: the loaded planes (kept by the caller for the recomposer's lifetime). The mode means
  // of the average policy are the full-resolution ones, summed once here exactly as Recompose
  // sums them.
  PreviewRecomposer(const PlaneSet& full, float gamma, unsigned threads = 1);

  // The level shown at view scale `scale`: the largest l with 2^l <= 1 / scale, or l + 1 when
  // 2^(l + 1) <= 1.5 / scale.
  int LevelFor(double scale) const;
  // The level's pixels that the view shows (clipped to the level).
  PixelRect VisibleRect(const ViewTransform& view, int level) const;

  // coefs: c_k; avPolicy: the mean policy; showWhat as in Recompose.
  void Render(const ViewTransform& view, const std::vector<float>& coefs, bool avPolicy,
              int showWhat, PreviewFrame& frame, unsigned threads) const;
  // The same on as many threads as the frame's region is worth (FrameThreads).
  void Render(const ViewTransform& view, const std::vector<float>& coefs, bool avPolicy,
              int showWhat, PreviewFrame& frame) const;

  // Whether frames are soft-clipped (SoftClip.h); off at the start.
  void SetSoftClip(bool on) { _softClip = on; }

  const ReducedCopies& Copies() const { return _copies; }
  const std::vector<float>& Means() const { return _means; }

 private:
  // The level and region of `frame` for `view`.
  void Place(const ViewTransform& view, PreviewFrame& frame) const;
  // The pixels of the placed `frame`.
  void Fill(const std::vector<float>& coefs, bool avPolicy, int showWhat, PreviewFrame& frame,
            unsigned threads) const;

  ReducedCopies _copies;
  std::vector<float> _means;
  float _gamma;
  bool _softClip = false;
};

#endif
