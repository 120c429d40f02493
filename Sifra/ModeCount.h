// The mode count: the largest the decomposition can hold, and a warning for a count word that is
// not a whole number in range (such words are still read as they always were).
#ifndef SIFRA_MODE_COUNT_H
#define SIFRA_MODE_COUNT_H

#include <string>

// Mode k fits with a window of 2^k + 1: from mode 31 on it would not fit in an int.
constexpr int LargestModeCount = 30;

// A warning about the count word Word, read as the count Used; "" when Word is a whole number
// from 0 to the largest int (blanks around it allowed, a leading + too).
std::string ModeCountWarning(const std::string& Word, int Used);

// The refusal of a count above LargestModeCount; "" for any other count.
std::string ModeCountRefusal(int NumModes);

#endif  // SIFRA_MODE_COUNT_H
