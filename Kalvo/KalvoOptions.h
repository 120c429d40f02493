// The equalizer's command line: -p/--path (the decomposition's folder, default "."), -h/--help,
// and the options of a headless run: -o/--output, -c/--coefficients, -m/--around-mean,
// -s/--settings, --depth, --quality, --linear, --save-settings and --soft-clip; a photo in place
// of -p with --modes, --solver and --cache-limit for its decomposition. Help, errors and leftover
// arguments end the process with status 1.
//
// Uses the anonymous-namespace parser: include only from Kalvo.cpp and the parser's test.
#ifndef KALVOOPTIONS_H
#define KALVOOPTIONS_H

#include <string>

#include "HeadlessApply.h"
#include "Interface/argreader.h"

namespace {

inline HeadlessRequest ReadKalvoOptions(int argc, char** argv) {
  argreader as(argc, argv);
  HeadlessRequest r;
  std::string& filename = r.path;
  // Without -p the first argument no option takes is a photo to decompose.
  const bool folderGiven = as.has('p', "path");
  as >> parameter('p', "path", filename,
                  "path where to find the input data (Luminance and RGB channels)", false) >>
      parameter('o', "output", r.output,
                "write the picture to this file (.png .tif .jpg .exr) without a window", false) >>
      parameter('c', "coefficients", r.coefficients,
                "gains in mode order, comma-separated; missing ones are 1", false) >>
      flag('m', "around-mean", r.aroundMean, "scale each mode around its mean") >>
      parameter('s', "settings", r.settings,
                "take the gains and -m from this settings file or preset", false) >>
      parameter('\0', "depth", r.depth, "bits per channel for PNG and TIFF: 8 or 16", false) >>
      parameter('\0', "quality", r.quality, "JPEG quality, 1 to 100", false) >>
      flag('\0', "linear", r.linear, "write linear values (EXR and TIFF only)") >>
      parameter('\0', "save-settings", r.saveSettings, "write the settings to this file", false) >>
      flag('\0', "soft-clip", r.softClip, "roll values off smoothly near black and white") >>
      parameter('\0', "modes", r.modes, "modes of a photo's decomposition", false) >>
      parameter('\0', "solver", r.solver, "envelope solver of a photo's decomposition", false) >>
      parameter('\0', "cache-limit", r.cacheLimit,
                "size limit of the kept decompositions (e.g. 20G)", false) >>
      help('h', "help", "Display this help");
  if (!folderGiven) as.operand(r.photo);
  as.defaultErrorHandling(false);
  return r;
}

}  // namespace

#endif
