// Envelope systems of the decomposer, built from a real picture by its own row
// builder: one row per pixel, an 8-neighbour stencil with edge-aware weights
// normalised to sum to -1, unit diagonal, and the minima of the log luminance
// as constrained rows.
#ifndef ENVELOPE_SYSTEM_H
#define ENVELOPE_SYSTEM_H

#include <string>
#include <vector>

struct EnvelopeSystem {
  int rows = 0, cols = 0;  // picture shape; the system has rows * cols unknowns
  int constrained = 0;     // number of minima held at their value
  std::vector<int> r, c;   // triplets in the order the envelope fitting appends them
  std::vector<double> v;
  std::vector<double> b;  // right-hand side
  const char* detector = "";
};

// Reads the ImageMagick picture `name` (e.g. "wizard:"), scales it to size x size,
// and builds the lower-envelope system of its log luminance.
EnvelopeSystem BuildEnvelopeSystem(const std::string& name, int size);

#endif
