// The equalizer's usage text, pinned to the letter: the parser's test and the program's test
// both hold the program to it.
#ifndef TESTS_KALVO_KALVO_USAGE_TEXT_H
#define TESTS_KALVO_KALVO_USAGE_TEXT_H

// The headless options sit between -p and -h: switches first in the synopsis, names padded.
inline const char* const kKalvoUsage =
    "usage: Kalvo [-h] [--soft-clip] [--linear] [-m] [-p value] [-o value] [-c value] [-s value] "
    "[--depth value] "
    "[--quality value] [--save-settings value] [--modes value] [--solver value] [--cache-limit "
    "value]\n"
    "\t-p/--path         : path where to find the input data (Luminance and RGB "
    "channels)(default=.)\n"
    "\t-o/--output       : write the picture to this file (.png .tif .jpg .exr) without a "
    "window(default=)\n"
    "\t-c/--coefficients : gains in mode order, comma-separated; missing ones are 1(default=)\n"
    "\t-m/--around-mean  : scale each mode around its mean\n"
    "\t-s/--settings     : take the gains and -m from this settings file or preset(default=)\n"
    "\t--depth           : bits per channel for PNG and TIFF: 8 or 16(default=8)\n"
    "\t--quality         : JPEG quality, 1 to 100(default=92)\n"
    "\t--linear          : write linear values (EXR and TIFF only)\n"
    "\t--save-settings   : write the settings to this file(default=)\n"
    "\t--soft-clip       : roll values off smoothly near black and white\n"
    "\t--modes           : modes of a photo's decomposition(default=4)\n"
    "\t--solver          : envelope solver of a photo's decomposition(default=converged)\n"
    "\t--cache-limit     : size limit of the kept decompositions (e.g. 20G)(default=)\n"
    "\t-h/--help         : Display this help\n";

#endif  // TESTS_KALVO_KALVO_USAGE_TEXT_H
