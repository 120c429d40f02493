// The eight EXIF orientations as turns and mirrors.
#include "UprightPicture.h"

int TurnUpright(Magick::Image& Picture) {
  const MagickCore::OrientationType Stored = Picture.orientation();
  // Each value says where the stored picture's first row and first column belong.
  switch (Stored) {
    case MagickCore::TopRightOrientation:  // 2: mirrored left to right
      Picture.flop();
      break;
    case MagickCore::BottomRightOrientation:  // 3: turned half round
      Picture.flip();
      Picture.flop();
      break;
    case MagickCore::BottomLeftOrientation:  // 4: mirrored top to bottom
      Picture.flip();
      break;
    case MagickCore::LeftTopOrientation:  // 5: mirrored about the main diagonal
      Picture.transpose();
      break;
    case MagickCore::RightTopOrientation:  // 6: needs a quarter turn clockwise
      Picture.transpose();
      Picture.flop();
      break;
    case MagickCore::RightBottomOrientation:  // 7: mirrored about the other diagonal
      Picture.transverse();
      break;
    case MagickCore::LeftBottomOrientation:  // 8: needs a quarter turn anticlockwise
      Picture.transpose();
      Picture.flip();
      break;
    default:
      return 1;
  }
  Picture.orientation(MagickCore::TopLeftOrientation);
  // The library numbers the orientations as EXIF does.
  return static_cast<int>(Stored);
}
