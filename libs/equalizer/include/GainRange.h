// The range of a mode's gain: the sliders' range in the window, and the gains a headless run or a
// settings file may give. The load checks (GridChecks.h) rely on it: within it no recomposition
// of accepted grids can leave the float range.
#ifndef GAINRANGE_H
#define GAINRANGE_H

constexpr float kLowestGain = -1.0f;
constexpr float kHighestGain = 3.0f;

inline bool GainInRange(float g) { return g >= kLowestGain && g <= kHighestGain; }

#endif
