// ReducedCopies: the decomposition at halved resolutions, made once at load for the fitted and
// zoomed-out view. Level l holds, for every mode and ratio plane, the averages of the blocks of
// 2^l x 2^l full-resolution pixels (blocks at the top and right edges hold what is left), made
// by averaging 2 x 2 blocks of level l - 1; and each ratio average to the power 1 / gamma.
// Level 0 is the full-resolution planes themselves, which the copies do not own, with the
// ratios' powers, which they do.
#ifndef REDUCEDCOPIES_H
#define REDUCEDCOPIES_H

#include <cstddef>
#include <vector>

#include "PlaneSet.h"

class ReducedCopies {
 public:
  // Halves until the larger side is at most kSmallestSide.
  static constexpr int kSmallestSide = 256;

  ReducedCopies(const PlaneSet& full, float gamma, unsigned threads = 1);
  ReducedCopies(const ReducedCopies&) = delete;
  ReducedCopies& operator=(const ReducedCopies&) = delete;

  int Levels() const { return static_cast<int>(_levels.size()); }  // level 0 included
  const PlaneSet& Level(int l) const { return _levels[l]; }
  // Bytes held by the copies: the reduced levels and level 0's ratio powers (not the loaded
  // planes).
  std::size_t Bytes() const;

 private:
  std::vector<PlaneSet> _levels;
  std::vector<std::vector<float>> _store;
};

// One 2 x 2 halving of a w x h plane into ceil(w / 2) x ceil(h / 2) values: each the average of
// the one, two or four values of its block, summed in single precision.
std::vector<float> HalvePlane(const float* src, int w, int h);

#endif
