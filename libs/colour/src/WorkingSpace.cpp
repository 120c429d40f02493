// The picture's colour brought to sRGB: by its embedded profile, or by the library's formulas.
#include "WorkingSpace.h"

#include <exception>
#include <new>

#include "ColourProfiles.h"

namespace {

// True when the picture's channels are taken as red, green and blue (or grey) as they are.
bool HasRGBChannels(const Magick::Image& picture) {
  switch (picture.colorSpace()) {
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

bool IsGrey(const Magick::Image& picture) {
  return picture.colorSpace() == MagickCore::GRAYColorspace ||
         picture.colorSpace() == MagickCore::LinearGRAYColorspace;
}

std::string EmbeddedProfile(const Magick::Image& picture) {
  const Magick::Blob blob = picture.profile("ICC");
  if (blob.length() == 0) return "";
  return std::string(static_cast<const char*>(blob.data()), blob.length());
}

}  // namespace

WorkingSpaceResult ConvertToWorkingSpace(Magick::Image& picture) {
  WorkingSpaceResult result;
  const std::string embedded = EmbeddedProfile(picture);
  // Grey levels stay grey levels: the decomposer takes them as they are.
  if (!embedded.empty() && !IsGrey(picture)) {
    const ProfileSpace space = SpaceOfProfile(embedded);
    if (space == ProfileSpace::Unreadable) {
      result.profileIgnored = "its embedded colour profile cannot be read";
    } else if (space == ProfileSpace::Grey) {
      result.profileIgnored = "its embedded colour profile is one of grey levels";
    } else if (space == ProfileSpace::Other || !HasSRGBPrimariesAndCurves(embedded)) {
      // An sRGB profile is skipped above: converting would only round the values.
      const std::string description = ProfileDescription(embedded);
      try {
        picture.profile("ICC", Magick::Blob(SRGBProfile().data(), SRGBProfile().size()));
        result.convertedFrom = description.empty() ? "(no description)" : description;
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const Magick::Warning&) {
        result.convertedFrom = description.empty() ? "(no description)" : description;
      } catch (const std::exception& e) {
        result.profileIgnored =
            "its embedded colour profile \"" + description + "\" cannot be used: " + e.what();
      }
    }
  }
  if (!HasRGBChannels(picture)) picture.colorSpace(MagickCore::sRGBColorspace);
  return result;
}

std::string WorkingSpaceNote(const std::string& name, const WorkingSpaceResult& result) {
  if (!result.convertedFrom.empty())
    return "Converted \"" + name + "\" to sRGB from its embedded colour profile \"" +
           result.convertedFrom + "\".";
  if (!result.profileIgnored.empty())
    return "Warning on the picture \"" + name + "\": " + result.profileIgnored +
           "; its values are taken as sRGB.";
  return "";
}
