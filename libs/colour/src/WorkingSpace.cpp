// The picture's colour brought to sRGB: by its embedded profile, or by the library's formulas.
#include "WorkingSpace.h"

#include <exception>
#include <new>

#include "ColourProfiles.h"

namespace {

// True when the picture's channels are taken as red, green and blue (or grey) as they are.
bool HasRGBChannels(const Magick::Image& Picture) {
  switch (Picture.colorSpace()) {
    case MagickCore::UndefinedColorspace:
    case MagickCore::sRGBColorspace:
    case MagickCore::RGBColorspace:
    case MagickCore::scRGBColorspace:
    case MagickCore::GRAYColorspace:
    case MagickCore::LinearGRAYColorspace:
    case MagickCore::TransparentColorspace:
      return true;
    default:
      return false;
  }
}

bool IsGrey(const Magick::Image& Picture) {
  return Picture.colorSpace() == MagickCore::GRAYColorspace ||
         Picture.colorSpace() == MagickCore::LinearGRAYColorspace;
}

std::string EmbeddedProfile(const Magick::Image& Picture) {
  const Magick::Blob Blob = Picture.profile("ICC");
  if (Blob.length() == 0) return "";
  return std::string(static_cast<const char*>(Blob.data()), Blob.length());
}

}  // namespace

WorkingSpaceResult ConvertToWorkingSpace(Magick::Image& Picture) {
  WorkingSpaceResult Result;
  const std::string Embedded = EmbeddedProfile(Picture);
  // Grey levels stay grey levels: the decomposer takes them as they are.
  if (!Embedded.empty() && !IsGrey(Picture)) {
    const ProfileSpace Space = SpaceOfProfile(Embedded);
    if (Space == ProfileSpace::Unreadable) {
      Result.ProfileIgnored = "its embedded colour profile cannot be read";
    } else if (Space == ProfileSpace::Grey) {
      Result.ProfileIgnored = "its embedded colour profile is one of grey levels";
    } else if (Space == ProfileSpace::Other || !HasSRGBPrimariesAndCurves(Embedded)) {
      // An sRGB profile is skipped above: converting would only round the values.
      const std::string Description = ProfileDescription(Embedded);
      try {
        Picture.profile("ICC", Magick::Blob(SRGBProfile().data(), SRGBProfile().size()));
        Result.ConvertedFrom = Description.empty() ? "(no description)" : Description;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const Magick::Warning&) {
        Result.ConvertedFrom = Description.empty() ? "(no description)" : Description;
      } catch (const std::exception& E) {
        Result.ProfileIgnored =
            "its embedded colour profile \"" + Description + "\" cannot be used: " + E.what();
      }
    }
  }
  if (!HasRGBChannels(Picture)) Picture.colorSpace(MagickCore::sRGBColorspace);
  return Result;
}

std::string WorkingSpaceNote(const std::string& Name, const WorkingSpaceResult& Result) {
  if (!Result.ConvertedFrom.empty())
    return "Converted \"" + Name + "\" to sRGB from its embedded colour profile \"" +
           Result.ConvertedFrom + "\".";
  if (!Result.ProfileIgnored.empty())
    return "Warning on the picture \"" + Name + "\": " + Result.ProfileIgnored +
           "; its values are taken as sRGB.";
  return "";
}
