// The scale each mode holds: mode file k (0 the finest) was sifted by the decomposer with an
// extremum window of 2^(k+1) + 1 pixels of the picture (3, 5, 9, 17, ...), so it holds detail of
// about that size; the last file is the residue, everything coarser than the last window.
#ifndef MODESCALE_H
#define MODESCALE_H

#include <string>

// The extremum window of mode file k in pixels; 0 for k outside 0 to 29.
long ModeWindow(int k);

// The label of mode file k of M: "3 px" for a mode, "residue, > 17 px" for the last of 4.
std::string ModeScaleText(int k, int M);

#endif
