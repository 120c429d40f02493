// The eight EXIF orientations as turns and mirrors.
#include "UprightPicture.h"

#include <string>

namespace {

// HEIF containers (HEIC from phones, AVIF) say their turn in the container itself, which
// libheif applies while decoding; their EXIF orientation only repeats it and must not be
// applied a second time.
bool DecodedUpright(const Magick::Image& picture) {
  const std::string format = picture.magick();
  return format == "HEIC" || format == "HEIF" || format == "AVIF";
}

}  // namespace

int TurnUpright(Magick::Image& picture) {
  if (DecodedUpright(picture)) {
    picture.orientation(MagickCore::TopLeftOrientation);
    return 1;
  }
  const MagickCore::OrientationType stored = picture.orientation();
  // Each value says where the stored picture's first row and first column belong.
  switch (stored) {
    case MagickCore::TopRightOrientation:  // 2: mirrored left to right
      picture.flop();
      break;
    case MagickCore::BottomRightOrientation:  // 3: turned half round
      picture.flip();
      picture.flop();
      break;
    case MagickCore::BottomLeftOrientation:  // 4: mirrored top to bottom
      picture.flip();
      break;
    case MagickCore::LeftTopOrientation:  // 5: mirrored about the main diagonal
      picture.transpose();
      break;
    case MagickCore::RightTopOrientation:  // 6: needs a quarter turn clockwise
      picture.transpose();
      picture.flop();
      break;
    case MagickCore::RightBottomOrientation:  // 7: mirrored about the other diagonal
      picture.transverse();
      break;
    case MagickCore::LeftBottomOrientation:  // 8: needs a quarter turn anticlockwise
      picture.transpose();
      picture.flip();
      break;
    default:
      return 1;
  }
  picture.orientation(MagickCore::TopLeftOrientation);
  // The library numbers the orientations as EXIF does.
  return static_cast<int>(stored);
}
