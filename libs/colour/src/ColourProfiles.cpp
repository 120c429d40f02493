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

Profile Open(const std::string& Bytes) {
  return Profile(cmsOpenProfileFromMem(Bytes.data(), static_cast<cmsUInt32Number>(Bytes.size())));
}

void SetText(cmsHPROFILE P, cmsTagSignature Tag, const char* Text) {
  cmsMLU* Mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(Mlu, "en", "US", Text);
  cmsWriteTag(P, Tag, Mlu);
  cmsMLUfree(Mlu);
}

// The profile's bytes with a fixed creation date: LittleCMS stamps the time of the call into
// the header, which would make every export differ from the last.
std::string Save(cmsHPROFILE P) {
  cmsUInt32Number Size = 0;
  if (!cmsSaveProfileToMem(P, nullptr, &Size)) throw std::runtime_error("cannot make a profile");
  std::string Bytes(Size, '\0');
  if (!cmsSaveProfileToMem(P, Bytes.data(), &Size))
    throw std::runtime_error("cannot make a profile");
  // dateTimeNumber at offset 24: year, month, day, hours, minutes, seconds, 16 bits big-endian.
  const std::uint16_t Date[6] = {2026, 1, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    Bytes[24 + 2 * i] = static_cast<char>(Date[i] >> 8);
    Bytes[25 + 2 * i] = static_cast<char>(Date[i] & 0xff);
  }
  return Bytes;
}

std::string MakeSRGB(bool Linear) {
  const ScopedFpTraps Off(0);
  Profile P;
  if (Linear) {
    // The primaries and white point of sRGB (Rec. 709, D65).
    const cmsCIExyY White = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE Primaries = {
        {0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
    cmsToneCurve* One = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* Curves[3] = {One, One, One};
    P.reset(cmsCreateRGBProfile(&White, &Primaries, Curves));
    cmsFreeToneCurve(One);
  } else {
    P.reset(cmsCreate_sRGBProfile());
  }
  if (!P) throw std::runtime_error("cannot make a profile");
  SetText(P.get(), cmsSigProfileDescriptionTag,
          Linear ? "sRGB IEC61966-2.1, linear" : "sRGB IEC61966-2.1");
  SetText(P.get(), cmsSigCopyrightTag, "No copyright, use freely");
  return Save(P.get());
}

}  // namespace

const std::string& SRGBProfile() {
  static const std::string Bytes = MakeSRGB(false);
  return Bytes;
}

const std::string& LinearSRGBProfile() {
  static const std::string Bytes = MakeSRGB(true);
  return Bytes;
}

std::string ProfileDescription(const std::string& Bytes) {
  const ScopedFpTraps Off(0);
  const Profile P = Open(Bytes);
  if (!P) return "";
  const cmsUInt32Number Size =
      cmsGetProfileInfoASCII(P.get(), cmsInfoDescription, "en", "US", nullptr, 0);
  if (Size == 0) return "";
  std::vector<char> Text(Size);
  cmsGetProfileInfoASCII(P.get(), cmsInfoDescription, "en", "US", Text.data(), Size);
  return std::string(Text.data());
}

ProfileSpace SpaceOfProfile(const std::string& Bytes) {
  const ScopedFpTraps Off(0);
  const Profile P = Open(Bytes);
  if (!P) return ProfileSpace::Unreadable;
  switch (cmsGetColorSpace(P.get())) {
    case cmsSigGrayData:
      return ProfileSpace::Grey;
    case cmsSigRgbData:
      return ProfileSpace::Rgb;
    default:
      return ProfileSpace::Other;
  }
}

bool HasSRGBPrimariesAndCurves(const std::string& Bytes) {
  const ScopedFpTraps Off(0);
  const Profile From = Open(Bytes);
  if (!From || cmsGetColorSpace(From.get()) != cmsSigRgbData || !cmsIsMatrixShaper(From.get()))
    return false;
  const Profile SRGB = Open(SRGBProfile());
  // The colorants are adapted to the profile connection space's white, so they say the white
  // point too (a version 2 profile's media white tag is the display's, not comparable).
  constexpr double ColorantTolerance = 1e-3;
  for (const cmsTagSignature Tag :
       {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
    const auto* A = static_cast<const cmsCIEXYZ*>(cmsReadTag(From.get(), Tag));
    const auto* B = static_cast<const cmsCIEXYZ*>(cmsReadTag(SRGB.get(), Tag));
    if (!A || !B || std::fabs(A->X - B->X) > ColorantTolerance ||
        std::fabs(A->Y - B->Y) > ColorantTolerance || std::fabs(A->Z - B->Z) > ColorantTolerance)
      return false;
  }
  // A quarter of an 8-bit level: sRGB's curve as a table or as a formula, not Rec. 709's.
  constexpr double CurveTolerance = 1e-3;
  constexpr int Points = 1024;
  for (const cmsTagSignature Tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
    const auto* A = static_cast<const cmsToneCurve*>(cmsReadTag(From.get(), Tag));
    const auto* B = static_cast<const cmsToneCurve*>(cmsReadTag(SRGB.get(), Tag));
    if (!A || !B) return false;
    for (int i = 0; i <= Points; ++i) {
      const float x = static_cast<float>(i) / Points;
      if (std::fabs(cmsEvalToneCurveFloat(A, x) - cmsEvalToneCurveFloat(B, x)) > CurveTolerance)
        return false;
    }
  }
  return true;
}
