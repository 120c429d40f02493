// Pictures as ordinary photo files: the equalizer's RGBA buffer (display order, bottom row
// first) written upright as 8- or 16-bit PNG or TIFF, 8-bit JPEG (through ImageMagick), or as a
// half-float EXR file of linear values. Integer files hold the values clamped to [0, 1] and
// rounded to the nearest level, and say what the values are: gamma-encoded (gamma 1/2.2) in an
// sRGB ICC profile, or linear (gamma 1) in a linear-sRGB one; an EXR file has the sRGB primaries
// and white point in its chromaticities. Every file carries the photo's metadata when it is given,
// upright and of its own size, with Kalvo as its software. Every file is written whole or not at
// all.
#ifndef IMAGEEXPORT_H
#define IMAGEEXPORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Magick {
class Blob;
}
class PhotoMetadata;

enum class ImageFormat { Png, Tiff, Jpeg, Exr };

// The format named by the file's extension (.png, .tif, .tiff, .jpg, .jpeg, .exr, any case);
// false for any other name.
bool FormatOfName(const std::string& name, ImageFormat& format);
const char* FormatName(ImageFormat f);  // "PNG", "TIFF", "JPEG", "EXR"

struct ExportOptions {
  ImageFormat format = ImageFormat::Png;
  int depth = 8;        // 8 or 16 for PNG and TIFF; JPEG is always 8, EXR half-float
  int quality = 92;     // JPEG quality, 1 to 100
  bool linear = false;  // the values are linear (EXR and TIFF only), else gamma-encoded
  // The photo's metadata (ReadFolderMetadata); the picture's own fields only when null.
  std::shared_ptr<const PhotoMetadata> metadata;
};

// Whether the buffer handed to ExportImage holds linear values (ratio times luminance, the
// recomposition's gamma 1): for --linear, and always for EXR, whose readers take values as
// linear. Otherwise it holds the gamma-encoded values the window shows.
inline bool ExportsLinearValues(const ExportOptions& o) {
  return o.linear || o.format == ImageFormat::Exr;
}

// "Kalvo" and the version of the build, as exported files name their software.
std::string KalvoSoftware();

// The photo's metadata kept in the decomposition folder; null when the folder holds none (a
// decomposition made before it was kept). A metadata file that cannot be read is said in
// `warning` and gives null too.
std::shared_ptr<const PhotoMetadata> ReadFolderMetadata(const std::string& folder,
                                                        std::string& warning);

// Throws std::runtime_error when the options cannot be written (a depth other than 8 or 16, a
// quality outside 1 to 100, linear values for PNG or JPEG).
void CheckExportOptions(const ExportOptions& o);

// Pixels outside [0, 1]: a pixel counts at white when a channel is above 1, at black when a
// channel is below 0. Integer formats store them clipped; EXR stores them as they are.
struct ClipCounts {
  std::size_t white = 0;
  std::size_t black = 0;
};

// Leaves new elements uninitialised: a picture's samples are all written once, and clearing a
// large picture first would cost a pass over it.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Upright integer samples, R, G, B per pixel, top row first, on the 16-bit scale whatever the
// depth (an 8-bit level l is stored as 257 * l, which ImageMagick writes back as l).
struct QuantizedPicture {
  int width = 0;
  int height = 0;
  int depth = 8;
  std::vector<std::uint16_t, UninitialisedAllocator<std::uint16_t>> samples;
  ClipCounts clipped;
};

// Clamps, rounds to the nearest of the 2^depth levels and turns the buffer upright; the rows
// are split over up to `threads` threads (each row's result is independent of the split).
QuantizedPicture Quantize(int w, int h, const float* pix, int depth, unsigned threads = 1);
ClipCounts CountClipped(std::size_t n, const float* pix);

// A file's bytes as ImageMagick encoded them (held in its own buffer, not copied).
class EncodedPicture {
 public:
  explicit EncodedPicture(std::shared_ptr<Magick::Blob> blob);
  const void* Data() const;
  std::size_t Size() const;

 private:
  std::shared_ptr<Magick::Blob> _blob;
};

// The file's bytes for PNG, TIFF or JPEG.
EncodedPicture EncodePicture(const QuantizedPicture& q, const ExportOptions& o);

// Writes `pix` (w x h RGBA floats, display order; linear values when ExportsLinearValues) to
// `file` in the options' format and returns
// the pixels outside [0, 1]. Throws std::runtime_error naming the file and the reason; no file
// is left under that name after a failure.
ClipCounts ExportImage(const std::string& file, int w, int h, const float* pix,
                       const ExportOptions& o, unsigned threads = 1);
// The same, releasing the buffer as soon as it is no longer needed (before encoding), which
// lowers the peak memory of a large picture.
ClipCounts ExportImage(const std::string& file, int w, int h, std::unique_ptr<float[]> pix,
                       const ExportOptions& o, unsigned threads = 1);

#endif
