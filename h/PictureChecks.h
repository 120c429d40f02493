// Whether a picture read by Magick++ can be used, and how a picture that cannot be read is said.
//
// The decomposer and the test-image tool refuse the same pictures with the same words: an empty
// or invalid picture, and a float picture holding a value the library would change without a
// word. Callers run this with the floating-point traps off (FpTraps.h: ScopedFpTraps with no
// traps). Link Magick++ and FloatSamples.
#ifndef PICTURECHECKS_H
#define PICTURECHECKS_H

#include <Magick++.h>

#include <iostream>
#include <string>

#include "FloatSamples.h"

// "Error loading <Name>" on standard output, the reason on standard error.
inline void ReportPictureLoadError(const std::string& Name, const std::string& Reason) {
  std::cout << "Error loading " << Name << std::endl;
  std::cerr << "Cannot read the picture \"" << Name << "\": " << Reason << std::endl;
}

// Why the picture read from the file Name cannot be used; "" when it can.
inline std::string UnusablePictureReason(const std::string& Name, const Magick::Image& Picture) {
  if (Picture.columns() == 0 || Picture.rows() == 0 || !Picture.isValid())
    return "the picture has no pixels or is not valid";
  // The library turns a NaN into black and an infinity into white without a word.
  const std::string NonFinite = FirstNonFiniteSample(Name, Picture.magick());
  if (!NonFinite.empty()) return "it holds " + NonFinite + ", not a finite number";
  return "";
}

#endif
