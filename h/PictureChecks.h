// Whether a picture read by Magick++ can be used, and how a picture that cannot be read is said.
//
// The decomposer and the test-image tool refuse the same pictures with the same words: an empty
// or invalid picture, and a float picture holding a value the library would change without a
// word. Callers run this with the floating-point traps off (FpTraps.h: ScopedFpTraps with no
// traps). Link Magick++ and FloatSamples.
#ifndef PICTURECHECKS_H
#define PICTURECHECKS_H

#include <Magick++.h>

#include <iostream>
#include <limits>
#include <string>

#include "FloatSamples.h"

// A limit of the image library's resource policy (policy.xml, MAGICK_*_LIMIT) in words.
inline std::string PolicyLimitText(MagickCore::MagickSizeType Limit, const char* Unit) {
  if (Limit == std::numeric_limits<MagickCore::MagickSizeType>::max()) return "no limit";
  return std::to_string(static_cast<unsigned long long>(Limit)) + " " + Unit;
}

// What the library's resource policy has to do with a reading that failed with Text, or "" when
// nothing: a picture beyond the width or height limit is not loaded at all ("No image was
// loaded"), one whose pixels need more than the memory and disk limits exhausts the cache.
inline std::string ResourcePolicyNote(const std::string& Text) {
  using Limits = Magick::ResourceLimits;
  if (Text.find("No image was loaded") != std::string::npos ||
      Text.find("exceeds limit") != std::string::npos)
    return "; ImageMagick's resource policy (policy.xml, MAGICK_WIDTH_LIMIT, MAGICK_HEIGHT_LIMIT) "
           "loads no picture wider than its width limit (" +
           PolicyLimitText(Limits::width(), "pixels") + ") or higher than its height limit (" +
           PolicyLimitText(Limits::height(), "pixels") + ")";
  if (Text.find("cache resources exhausted") != std::string::npos)
    return "; ImageMagick's resource policy (policy.xml, MAGICK_MEMORY_LIMIT, MAGICK_DISK_LIMIT) "
           "gives the picture's pixels at most its memory limit (" +
           PolicyLimitText(Limits::memory(), "bytes") + ") and its disk limit (" +
           PolicyLimitText(Limits::disk(), "bytes") + ")";
  return "";
}

// "Error loading <Name>" on standard output, the reason on standard error, with what the
// library's resource policy has to do with it.
inline void ReportPictureLoadError(const std::string& Name, const std::string& Reason) {
  std::cout << "Error loading " << Name << std::endl;
  std::cerr << "Cannot read the picture \"" << Name << "\": " << Reason
            << ResourcePolicyNote(Reason) << std::endl;
}

// Why the picture read from the file Name cannot be used; "" when it can.
inline std::string UnusablePictureReason(const std::string& Name, const Magick::Image& Picture) {
  if (Picture.columns() == 0 || Picture.rows() == 0 || !Picture.isValid())
    return "the picture has no pixels or is not valid";
  // The library turns a NaN into black and an infinity into white without a word.
  const std::string NonFinite = FirstNonFiniteSample(Name, Picture.magick());
  if (!NonFinite.empty()) return "it holds " + NonFinite + ", not a finite number";
  return "";
}

#endif
