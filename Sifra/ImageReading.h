// Reading the picture and separating its colour: the luminance grid and the three ratio grids.
#ifndef SIFRA_IMAGE_READING_H
#define SIFRA_IMAGE_READING_H

#include <string>

#include "Gridel.h"
#include "ThreadCount.h"

// Reads the picture FileName and fills the luminance L = 0.3 R + 0.7 G + 0.01 B + 0.01 of the
// linearised channels (each channel fraction raised to 2.2) and the ratios R/L, G/L, B/L, element
// (y, x) for pixel column x, row y of the upright picture. The picture is first brought to sRGB
// (WorkingSpace.h: from its embedded colour profile, saying so once on standard error; a
// picture without a profile or with an sRGB one, and a grey picture, as they are) and turned
// upright by its EXIF orientation (UprightPicture.h). When the picture cannot be read, has zero
// width or height, is not valid, or is a float picture holding a value that is not finite: prints
// "Error loading <FileName>" on standard output and the reason on standard error, and leaves the
// four grids unchanged. Throws std::bad_alloc when the grids or the library's pixels do not fit in
// memory.
void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance);
// The same, also giving the EXIF orientation that was applied (1 to 8; left as it was when
// the picture cannot be used).
void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance, int& Orientation);
// The same, the grids filled by a team of Threads (the same bits on any number).
void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance, int& Orientation, ThreadCount Threads);

// The picture's size from its header alone, without decoding its pixels; false when the library
// cannot tell (the reading then says why).
bool PingPicture(const std::string& FileName, int& Width, int& Height);

#endif  // SIFRA_IMAGE_READING_H
