// Pattro's operations. Each has the form operation(argc, args) (see PattroArgs.h for which values
// exist) and returns the process exit status it stands for: 0 done (or nothing to do), 1 failed,
// with the reason already printed. A failed operation writes no picture.
#ifndef PATTROOPS_H
#define PATTROOPS_H

#include "PattroArgs.h"

// Values: input picture, row index y, output picture. Writes "output/dumprow.txt" (one linear
// luminance sum r^2.2 + g^2.2 + b^2.2 per column of row y, when the file can be created) and a
// picture of vertical stripes holding those sums gamma-encoded with 2.2. A row outside the
// picture, and an output that is the dump itself, are refused before anything is written. A
// dump that cannot be written whole (a full disk) is said on standard error and removed; the
// picture is made all the same.
int RowPickCopy(int argc, const PattroArgs& args);

// Values: W, H, A (10), B (20), C (1), D (1). Write "Im1.exr", image row 0 at the bottom.
// W + H = 0 does nothing; otherwise both must be positive.
// Pattro1: a ramp C per row and D per column with interference patterns of A vertical and B
// horizontal periods. Pattro2: C + C sin with B periods across the width (A and D unused).
int Pattro1(int argc, const PattroArgs& args);
int Pattro2(int argc, const PattroArgs& args);

// Values: input picture, output picture. Each column of the output carries the height above
// the bottom edge, as a fraction of the picture height, of the column's first dark pixel
// (r + g + b < 0.1) from the top; columns without one stay white.
int Pattro3(int argc, const PattroArgs& args);

#endif
