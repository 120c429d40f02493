// Float pictures whose values the image library would change without a word.
//
// The library holds pixels as 16-bit quanta: reading a PFM or an OpenEXR file it turns a NaN into
// black and an infinity into white. Such a picture is refused instead, and this finds the value.
#ifndef SIFRA_FLOAT_SAMPLES_H
#define SIFRA_FLOAT_SAMPLES_H

#include <string>

// For a picture the library read as Magick "PFM" or "EXR" from the file FileName: the first
// colour sample, rows from the top and columns in order, that is not a finite number, described
// as "NaN at row 1, column 2" (or "+infinity ...", "-infinity ..."). "" when there is none, for
// other formats, and when the file cannot be read again (the library's own reading decides then).
// Runs OpenEXR with the floating-point traps off.
std::string FirstNonFiniteSample(const std::string& FileName, const std::string& Magick);

#endif  // SIFRA_FLOAT_SAMPLES_H
