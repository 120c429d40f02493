// Kalvo without a window: recomposes a decomposition with given gains and writes the picture
// and/or a settings file, with no display and no Qt application. The recomposition is the
// window's own (Recompose), so a picture made here is the one the window shows.
#ifndef HEADLESSAPPLY_H
#define HEADLESSAPPLY_H

#include <ostream>
#include <string>

// The options of a headless run as typed; an empty string is an option not given (the depth
// and the quality start at their defaults).
struct HeadlessRequest {
  std::string path = ".";            // -p: the decomposition's folder
  std::string output;                // -o: the picture; its extension names the format
  std::string coefficients;          // -c: gains in mode order, comma-separated
  bool aroundMean = false;           // -m
  std::string settings;              // -s: a settings file to start from
  std::string depth = "8";           // --depth 8|16
  std::string quality = "92";        // --quality 1..100
  bool linear = false;               // --linear
  std::string saveSettings;          // --save-settings
  bool softClip = false;             // --soft-clip: roll off near black and white (SoftClip.h)
  std::string photo;                 // a photo to decompose (into the kept folders) instead of -p
  std::string modes = "4";           // --modes
  std::string solver = "converged";  // --solver
  std::string cacheLimit;            // --cache-limit; empty: the configuration's or the default

  // Whether these options ask for a headless run rather than the window.
  bool Headless() const { return !output.empty() || !saveSettings.empty(); }
};

// Checks the options, loads the decomposition, recomposes and writes what was asked for; the
// progress and the clipped-pixel counts go to `out`. Throws std::runtime_error with a message
// naming the file or value and the reason; nothing is written under the output names then.
void RunHeadless(const HeadlessRequest& r, std::ostream& out);

// The message for options that only make sense with -o or --save-settings, given for a window
// run; empty when there is none.
std::string WindowRunConflict(const HeadlessRequest& r);

#endif
