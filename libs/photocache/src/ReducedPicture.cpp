/*
 * Measures and shrinks pictures through Magick++. The functions that open a picture set
 * ScopedFpTraps and run the one-time initialization themselves, so callers need no prior call.
 * Reading errors become a zero size in PictureSize but an exception in WriteReducedPicture.
 */
#include "ReducedPicture.h"

#include <Magick++.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "FpTraps.h"

void InitializeImageLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    const ScopedFpTraps libraryTraps(0);
    Magick::InitializeMagick(nullptr);
  });
}

std::pair<int, int> PictureSize(const std::string& picture) {
  // The image library computes with NaN and infinities on purpose.
  const ScopedFpTraps libraryTraps(0);
  InitializeImageLibrary();
  try {
    Magick::Image image;
    image.ping(picture);
    return {static_cast<int>(image.columns()), static_cast<int>(image.rows())};
  } catch (const Magick::Exception&) {
    return {0, 0};
  }
}

bool PreviewWorthIt(int width, int height) {
  const long side = std::max(width, height);
  // Compares squared longest sides, as aspect is kept: 1697 gives 2,879,809, below 2,880,000; 1698
  // gives 2,883,204 and passes.
  return side * side >= 2L * kPreviewSide * kPreviewSide;
}

bool WriteReducedPicture(const std::string& picture, const std::string& copy) {
  const ScopedFpTraps libraryTraps(0);
  InitializeImageLibrary();
  try {
    Magick::Image image;
    // Keeps library warnings from being thrown as exceptions, which would abandon a readable
    // picture.
    image.quiet(true);
    image.read(picture);
    if (std::max(image.columns(), image.rows()) <= static_cast<size_t>(kPreviewSide)) return false;
    Magick::Geometry fit(kPreviewSide, kPreviewSide);
    fit.greater(true);  // only ever smaller
    image.resize(fit);
    image.depth(16);
    image.write("miff:" + copy);
    return true;
  } catch (const Magick::Exception& e) {
    throw std::runtime_error("cannot make the preview of " + picture + ": " + e.what());
  }
}
