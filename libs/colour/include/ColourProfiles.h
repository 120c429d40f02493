// The ICC profiles of the working space, made by LittleCMS in memory so that no installed file
// is needed and every run embeds the same bytes, and what a program needs to know about a
// profile it meets in a picture.
//
// Every function runs LittleCMS with the floating-point traps off and restores them.
#ifndef COLOUR_PROFILES_H
#define COLOUR_PROFILES_H

#include <string>

// The sRGB profile (IEC 61966-2.1 primaries, white point and tone curve): the space the
// decomposer works in and the one its gamma-encoded exports are in.
const std::string& SRGBProfile();

// The same primaries and white point with a linear tone curve: the space of linear exports.
const std::string& LinearSRGBProfile();

// The profile's description as its maker named it ("Adobe RGB (1998)"); "" when the bytes are
// not a profile LittleCMS can open or the profile has no description.
std::string ProfileDescription(const std::string& profile);

// What the profile's device values are.
enum class ProfileSpace { Unreadable, Grey, Rgb, Other };
ProfileSpace SpaceOfProfile(const std::string& profile);

// True when the profile has the primaries and tone curves of sRGB (each colorant within 0.001,
// each curve within 0.001 of sRGB's over the whole range): an sRGB profile of another maker or
// version, from which converting would only round the values. False for any other profile and
// for bytes that are not an RGB profile.
bool HasSRGBPrimariesAndCurves(const std::string& profile);

#endif  // COLOUR_PROFILES_H
