// Reading the picture and separating its colour: the luminance grid and the three ratio grids.
#ifndef SIFRA_IMAGE_READING_H
#define SIFRA_IMAGE_READING_H

#include <string>

#include "Gridel.h"

// Reads the picture FileName and fills the luminance L = 0.3 R + 0.7 G + 0.01 B + 0.01 of the
// linearised channels (each channel fraction raised to 2.2) and the ratios R/L, G/L, B/L, element
// (y, x) for pixel column x, row y. When the picture cannot be read, or has zero width or height,
// or is not valid: prints "Error loading <FileName>" on standard output and the reason on
// standard error, and leaves the four grids unchanged.
void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance);

#endif  // SIFRA_IMAGE_READING_H
