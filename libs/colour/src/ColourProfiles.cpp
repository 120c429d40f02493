// Making and inspecting ICC profiles with LittleCMS.
#include "ColourProfiles.h"

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "FpTraps.h"

namespace {

struct CloseProfile {
  void operator()(void* p) const { cmsCloseProfile(static_cast<cmsHPROFILE>(p)); }
};
using Profile = std::unique_ptr<void, CloseProfile>;

Profile Open(const std::string& bytes) {
  return Profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

void SetText(cmsHPROFILE p, cmsTagSignature tag, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(p, tag, mlu);
  cmsMLUfree(mlu);
}

// The profile's bytes with a fixed creation date: LittleCMS stamps the time of the call into
// the header, which would make every export differ from the last.
std::string Save(cmsHPROFILE p) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(p, nullptr, &size)) throw std::runtime_error("cannot make a profile");
  std::string bytes(size, '\0');
  if (!cmsSaveProfileToMem(p, bytes.data(), &size))
    throw std::runtime_error("cannot make a profile");
  // dateTimeNumber at offset 24: year, month, day, hours, minutes, seconds, 16 bits big-endian.
  const std::uint16_t date[6] = {2026, 1, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    bytes[24 + 2 * i] = static_cast<char>(date[i] >> 8);
    bytes[25 + 2 * i] = static_cast<char>(date[i] & 0xff);
  }
  return bytes;
}

std::string MakeSRGB(bool linear) {
  const ScopedFpTraps off(0);
  Profile p;
  if (linear) {
    // The primaries and white point of sRGB (Rec. 709, D65).
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
    cmsToneCurve* one = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {one, one, one};
    p.reset(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(one);
  } else {
    p.reset(cmsCreate_sRGBProfile());
  }
  if (!p) throw std::runtime_error("cannot make a profile");
  SetText(p.get(), cmsSigProfileDescriptionTag,
          linear ? "sRGB IEC61966-2.1, linear" : "sRGB IEC61966-2.1");
  SetText(p.get(), cmsSigCopyrightTag, "No copyright, use freely");
  return Save(p.get());
}

}  // namespace

const std::string& SRGBProfile() {
  static const std::string bytes = MakeSRGB(false);
  return bytes;
}

const std::string& LinearSRGBProfile() {
  static const std::string bytes = MakeSRGB(true);
  return bytes;
}

std::string ProfileDescription(const std::string& bytes) {
  const ScopedFpTraps off(0);
  const Profile p = Open(bytes);
  if (!p) return "";
  const cmsUInt32Number size =
      cmsGetProfileInfoASCII(p.get(), cmsInfoDescription, "en", "US", nullptr, 0);
  if (size == 0) return "";
  std::vector<char> text(size);
  cmsGetProfileInfoASCII(p.get(), cmsInfoDescription, "en", "US", text.data(), size);
  return std::string(text.data());
}

ProfileSpace SpaceOfProfile(const std::string& bytes) {
  const ScopedFpTraps off(0);
  const Profile p = Open(bytes);
  if (!p) return ProfileSpace::Unreadable;
  switch (cmsGetColorSpace(p.get())) {
    case cmsSigGrayData:
      return ProfileSpace::Grey;
    case cmsSigRgbData:
      return ProfileSpace::Rgb;
    default:
      return ProfileSpace::Other;
  }
}

bool HasSRGBPrimariesAndCurves(const std::string& bytes) {
  const ScopedFpTraps off(0);
  const Profile from = Open(bytes);
  if (!from || cmsGetColorSpace(from.get()) != cmsSigRgbData || !cmsIsMatrixShaper(from.get()))
    return false;
  const Profile srgb = Open(SRGBProfile());
  // The colorants are adapted to the profile connection space's white, so they say the white
  // point too (a version 2 profile's media white tag is the display's, not comparable).
  constexpr double kColorantTolerance = 1e-3;
  for (const cmsTagSignature tag :
       {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
    const auto* a = static_cast<const cmsCIEXYZ*>(cmsReadTag(from.get(), tag));
    const auto* b = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), tag));
    if (!a || !b || std::fabs(a->X - b->X) > kColorantTolerance ||
        std::fabs(a->Y - b->Y) > kColorantTolerance || std::fabs(a->Z - b->Z) > kColorantTolerance)
      return false;
  }
  // A quarter of an 8-bit level: sRGB's curve as a table or as a formula, not Rec. 709's.
  constexpr double kCurveTolerance = 1e-3;
  constexpr int kPoints = 1024;
  for (const cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
    const auto* a = static_cast<const cmsToneCurve*>(cmsReadTag(from.get(), tag));
    const auto* b = static_cast<const cmsToneCurve*>(cmsReadTag(srgb.get(), tag));
    if (!a || !b) return false;
    for (int i = 0; i <= kPoints; ++i) {
      const float x = static_cast<float>(i) / kPoints;
      if (std::fabs(cmsEvalToneCurveFloat(a, x) - cmsEvalToneCurveFloat(b, x)) > kCurveTolerance)
        return false;
    }
  }
  return true;
}
