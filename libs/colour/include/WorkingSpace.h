// A picture read by Magick++ brought into the working space of the programs, sRGB, before its
// pixels are taken.
//
// A picture with an embedded ICC profile (an Adobe RGB photo, a CMYK file from a press workflow)
// is converted from it to sRGB by LittleCMS through ImageMagick, on the library's 16-bit
// samples. A picture without a profile, with an sRGB profile, or of grey levels keeps its
// values exactly as read; one whose channels are not red, green and blue and that has no profile
// (CMYK, CIELab) is converted by the library's own formulas. Callers run this with the
// floating-point traps off (FpTraps.h: ScopedFpTraps with no traps).
#ifndef WORKING_SPACE_H
#define WORKING_SPACE_H

#include <Magick++.h>

#include <string>

struct WorkingSpaceResult {
  // The description of the embedded profile the picture was converted from; "" when no
  // profile conversion took place.
  std::string convertedFrom;
  // Why an embedded profile was not used (it cannot be read, or does not fit the picture's
  // channels); "" when there was nothing to say. The values are then taken as sRGB.
  std::string profileIgnored;
};

// Converts the picture to sRGB channels as said above. What the library throws for its own
// reasons (memory) reaches the caller.
WorkingSpaceResult ConvertToWorkingSpace(Magick::Image& picture);

// The line a program prints on standard error for the result, naming the picture `name`; "" when
// there is nothing to say.
std::string WorkingSpaceNote(const std::string& name, const WorkingSpaceResult& result);

#endif  // WORKING_SPACE_H
