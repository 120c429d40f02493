// The reduced copy of a photo that the preview decomposition works on.
#ifndef PHOTOCACHE_REDUCED_PICTURE_H
#define PHOTOCACHE_REDUCED_PICTURE_H

#include <string>

// The longest side of the preview's picture.
constexpr int kPreviewSide = 1200;

// Whether a photo of width x height gets a preview first: when its copy reduced to kPreviewSide
// has at most half of its pixels (a longest side of 1698 or more). The preview of a photo little
// larger than it would cost almost as much as the photo's own decomposition, and the photo's
// would come that much later.
bool PreviewWorthIt(int width, int height);

// Writes picture reduced to fit in kPreviewSide x kPreviewSide (aspect kept) to copy, a MIFF
// file at 16 bits per channel that keeps the picture's profiles and orientation, so that the
// decomposer reads it as it reads the picture. False when the picture already fits (nothing is
// written). Throws std::runtime_error naming the file and the reason when it cannot be read or
// the copy cannot be written.
bool WriteReducedPicture(const std::string& picture, const std::string& copy);

// Initializes the image library once per process (the decomposer's reading needs it).
void InitializeImageLibrary();

// The picture's width and height from its header; {0, 0} when the image library cannot tell.
std::pair<int, int> PictureSize(const std::string& picture);

#endif
