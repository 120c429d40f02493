// A picture read by Magick++ turned upright by its EXIF orientation, as viewers show it, before
// its pixels are taken: a portrait taken with the camera turned is stored lying on its side
// with Orientation 6 or 8.
//
// The turns and mirrors only move pixels, so their values are kept exactly; a picture with
// orientation 1 (top left) or none is not touched. Callers run this with the floating-point
// traps off (FpTraps.h: ScopedFpTraps with no traps).
#ifndef UPRIGHT_PICTURE_H
#define UPRIGHT_PICTURE_H

#include <Magick++.h>

// Turns the picture upright and returns the EXIF orientation that was applied, 1 to 8 (1 when
// the picture says none or one outside 1 to 8, and for HEIF files, which their decoder has
// already turned). The picture says 1 afterwards.
int TurnUpright(Magick::Image& picture);

#endif  // UPRIGHT_PICTURE_H
