// Whether a picture read by Magick++ can be used, and how a picture that cannot be read is said.
//
// The decomposer and the test-image tool refuse the same pictures with the same words: an empty
// or invalid picture, a picture the library found damaged, and a float picture holding a value
// the library would change without a word; and they say the same of what the library changes
// in a picture they use (PictureNotes.h). Callers run this with the floating-point traps off
// (FpTraps.h: ScopedFpTraps with no traps). Link Magick++ and FloatSamples.
#ifndef PICTURECHECKS_H
#define PICTURECHECKS_H

#include <Magick++.h>

#include <iostream>
#include <string>
#include <vector>

#include "FloatSamples.h"
#include "PictureNotes.h"

// "Error loading <Name>" on standard output, the reason on standard error.
inline void ReportPictureLoadError(const std::string& Name, const std::string& Reason) {
  std::cout << "Error loading " << Name << std::endl;
  std::cerr << "Cannot read the picture \"" << Name << "\": " << Reason << std::endl;
}

// The library's report of damage among the remarks of a read that still gave a picture: the
// decoders say a file cut short or with broken data ("Premature end of JPEG file") only as a
// warning and fill the rest with grey. "" when the remarks say no such thing (an unknown
// metadata field, say).
inline std::string DamageReported(const Magick::Exception& Remarks) {
  for (const Magick::Exception* E = &Remarks; E; E = E->nested())
    if (dynamic_cast<const Magick::WarningCorruptImage*>(E)) return E->what();
  return "";
}

// Why the picture read from the file Name cannot be used; "" when it can. Notes, when given,
// receives what a program says on standard error about the picture it then uses.
inline std::string UnusablePictureReason(const std::string& Name, const Magick::Image& Picture,
                                         std::vector<std::string>* Notes = nullptr) {
  if (Picture.columns() == 0 || Picture.rows() == 0 || !Picture.isValid())
    return "the picture has no pixels or is not valid";
  // The library turns a NaN into black and an infinity into white without a word.
  const FloatSurvey Samples = SurveyFloatSamples(Name, Picture.magick());
  if (!Samples.FirstNonFinite.empty())
    return "it holds " + Samples.FirstNonFinite + ", not a finite number";
  if (Notes) *Notes = PictureNotes(Name, Picture, Samples.OutsideUnitRange);
  return "";
}

#endif
