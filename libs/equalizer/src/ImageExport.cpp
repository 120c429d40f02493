// Quantization and ImageMagick encoding of the equalizer's pictures with their colour profile,
// the photo's metadata written in by Exiv2; EXR through the programs' half-float writer, with
// chromaticities and the metadata as attributes.
#include "ImageExport.h"

#include <Magick++.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfStringAttribute.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "AtomicFile.h"
#include "ColourProfiles.h"
#include "DecompositionLayout.h"
#include "ExportTags.h"
#include "ExrFields.h"
#include "FpTraps.h"
#include "HalfExrFile.h"
#include "PhotoMetadata.h"
#include "ThreadSplit.h"

#ifndef KALVO_VERSION
#error "the build defines KALVO_VERSION"
#endif

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::uint16_t Level(float v, double top) {
  const double c = v < 0.0f ? 0.0 : (v > 1.0f ? 1.0 : static_cast<double>(v));
  // Non-negative, so truncation is the floor: the nearest level, halves upwards.
  return static_cast<std::uint16_t>(c * top + 0.5);
}

void InitializeMagickOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

}  // namespace

std::string KalvoSoftware() { return std::string("Kalvo ") + KALVO_VERSION; }

std::shared_ptr<const PhotoMetadata> ReadFolderMetadata(const std::string& folder,
                                                        std::string& warning) {
  const std::string name = DecompositionLayout(folder).MetadataFile();
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) return nullptr;
  try {
    return std::make_shared<const PhotoMetadata>(ReadMetadataFile(name));
  } catch (const std::exception& e) {
    warning = std::string(e.what()) + "; the picture carries none of the photo's metadata";
    return nullptr;
  }
}

bool FormatOfName(const std::string& name, ImageFormat& format) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = Lower(name.substr(dot + 1));
  if (ext == "png") {
    format = ImageFormat::Png;
  } else if (ext == "tif" || ext == "tiff") {
    format = ImageFormat::Tiff;
  } else if (ext == "jpg" || ext == "jpeg") {
    format = ImageFormat::Jpeg;
  } else if (ext == "exr") {
    format = ImageFormat::Exr;
  } else {
    return false;
  }
  return true;
}

const char* FormatName(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Tiff:
      return "TIFF";
    case ImageFormat::Jpeg:
      return "JPEG";
    case ImageFormat::Exr:
      break;
  }
  return "EXR";
}

void CheckExportOptions(const ExportOptions& o) {
  if (o.depth != 8 && o.depth != 16)
    throw std::runtime_error("depth " + std::to_string(o.depth) + ": must be 8 or 16");
  if (o.quality < 1 || o.quality > 100)
    throw std::runtime_error("quality " + std::to_string(o.quality) + ": must be 1 to 100");
  if (o.linear && o.format != ImageFormat::Exr && o.format != ImageFormat::Tiff)
    throw std::runtime_error(
        std::string("linear values are written to EXR and TIFF files only, not ") +
        FormatName(o.format));
}

ClipCounts CountClipped(std::size_t n, const float* pix) {
  ClipCounts c;
  for (std::size_t p = 0; p < n; ++p) {
    const float* v = pix + 4 * p;
    c.white += v[0] > 1.0f || v[1] > 1.0f || v[2] > 1.0f;
    c.black += v[0] < 0.0f || v[1] < 0.0f || v[2] < 0.0f;
  }
  return c;
}

QuantizedPicture Quantize(int w, int h, const float* pix, int depth, unsigned threads) {
  QuantizedPicture q;
  q.width = std::max(0, w);
  q.height = std::max(0, h);
  q.depth = depth;
  const std::size_t W = static_cast<std::size_t>(q.width);
  const std::size_t H = static_cast<std::size_t>(q.height);
  q.samples.resize(W * H * 3);
  const double top = depth == 16 ? 65535.0 : 255.0;
  const std::uint16_t scale = depth == 16 ? 1 : 257;
  std::vector<ClipCounts> rowCounts(H);
  BandsOnThreads(H, threads, [&](std::size_t r0, std::size_t r1) {
    for (std::size_t r = r0; r < r1; ++r) {
      // Picture row r (from the top) is buffer row H - 1 - r.
      const float* in = pix + 4 * W * (H - 1 - r);
      std::uint16_t* out = q.samples.data() + 3 * W * r;
      for (std::size_t i = 0; i < W; ++i)
        for (int ch = 0; ch < 3; ++ch)
          out[3 * i + ch] = static_cast<std::uint16_t>(Level(in[4 * i + ch], top) * scale);
      rowCounts[r] = CountClipped(W, in);
    }
  });
  for (const ClipCounts& c : rowCounts) {
    q.clipped.white += c.white;
    q.clipped.black += c.black;
  }
  return q;
}

EncodedPicture::EncodedPicture(std::shared_ptr<Magick::Blob> blob) : _blob(std::move(blob)) {}
const void* EncodedPicture::Data() const { return _blob->data(); }
std::size_t EncodedPicture::Size() const { return _blob->length(); }

EncodedPicture EncodePicture(const QuantizedPicture& q, const ExportOptions& o) {
  // ImageMagick's own arithmetic runs with the traps off.
  const ScopedFpTraps off(0);
  InitializeMagickOnce();
  Magick::Image img;
  img.read(static_cast<std::size_t>(q.width), static_cast<std::size_t>(q.height), "RGB",
           Magick::ShortPixel, q.samples.data());
  img.magick(FormatName(o.format));
  img.depth(o.format == ImageFormat::Jpeg ? 8 : static_cast<std::size_t>(q.depth));
  if (o.format == ImageFormat::Jpeg) img.quality(static_cast<std::size_t>(o.quality));
  // The PNG encoder would otherwise store 16-bit samples that happen to be 8-bit levels (an
  // untouched recomposition of an 8-bit photo) in 8 bits or a palette: asked for 16, give 16.
  if (o.format == ImageFormat::Png && q.depth == 16) img.defineValue("png", "bit-depth", "16");
  // What the values are: the ICC profile colour-managed viewers go by (568 bytes, small next
  // to any picture), the gamma attribute (PNG's gAMA chunk) for those that are not, and a
  // comment every format keeps. Attaching a profile to a picture that has none converts nothing.
  const std::string& profile = o.linear ? LinearSRGBProfile() : SRGBProfile();
  img.renderingIntent(Magick::UndefinedIntent);
  img.profile("ICC", Magick::Blob(profile.data(), profile.size()));
  img.modifyImage();
  img.image()->gamma = o.linear ? 1.0 : 1.0 / 2.2;
  img.comment(o.linear ? "Kalvo recomposition: linear values (gamma 1)"
                       : "Kalvo recomposition: gamma-encoded values (gamma 1/2.2)");
  auto blob = std::make_shared<Magick::Blob>();
  try {
    img.write(blob.get());
  } catch (const Magick::Warning&) {
    // A warning still leaves the encoded file behind; only a missing one is a failure.
    if (blob->length() == 0) throw;
  }
  return EncodedPicture(std::move(blob));
}

namespace {

PhotoMetadata ExportMetadata(int w, int h, const ExportOptions& o) {
  ExportedPicture picture;
  picture.width = w;
  picture.height = h;
  picture.linear = ExportsLinearValues(o);
  picture.software = KalvoSoftware();
  return MetadataForExport(o.metadata ? *o.metadata : PhotoMetadata(), picture);
}

// Linear values with the primaries and white point of sRGB (OpenEXR's default chromaticities
// are Rec. 709's, which sRGB shares), and the metadata in the attributes that hold it.
Imf::Header ExrHeader(int w, int h, const ExportOptions& o) {
  Imf::Header header = HalfRgbaExrHeader(w, h);
  Imf::addChromaticities(header, Imf::Chromaticities());
  const ExrFields f = FieldsForExr(ExportMetadata(w, h, o));
  for (const auto& [name, value] : f.strings) header.insert(name, Imf::StringAttribute(value));
  if (!f.owner.empty()) Imf::addOwner(header, f.owner);
  if (!f.capDate.empty()) Imf::addCapDate(header, f.capDate);
  if (!f.comments.empty()) Imf::addComments(header, f.comments);
  if (f.hasPosition) {
    Imf::addLatitude(header, f.latitude);
    Imf::addLongitude(header, f.longitude);
  }
  if (f.hasAltitude) Imf::addAltitude(header, f.altitude);
  if (f.expTime > 0) Imf::addExpTime(header, f.expTime);
  if (f.aperture > 0) Imf::addAperture(header, f.aperture);
  if (f.isoSpeed > 0) Imf::addIsoSpeed(header, f.isoSpeed);
  return header;
}

// The buffer upright as half-float pixels, alpha as it is.
std::vector<Imf::Rgba> ExrPixels(int w, int h, const float* pix) {
  const std::size_t W = static_cast<std::size_t>(std::max(0, w));
  const std::size_t H = static_cast<std::size_t>(std::max(0, h));
  std::vector<Imf::Rgba> out(W * H);
  for (std::size_t r = 0; r < H; ++r) {
    const float* in = pix + 4 * W * (H - 1 - r);
    for (std::size_t i = 0; i < W; ++i)
      out[r * W + i] = Imf::Rgba(in[4 * i], in[4 * i + 1], in[4 * i + 2], in[4 * i + 3]);
  }
  return out;
}

// Both forms of ExportImage: `pix` is the buffer, `release` frees it once it has been used.
template <typename Release>
ClipCounts Export(const std::string& file, int w, int h, const float* pix, const ExportOptions& o,
                  unsigned threads, Release release) {
  CheckExportOptions(o);
  if (o.format == ImageFormat::Exr) {
    const ClipCounts c =
        CountClipped(static_cast<std::size_t>(std::max(0, w)) * std::max(0, h), pix);
    TempFileBeside temp(file);
    temp.Close();
    try {
      const ScopedFpTraps off(0);
      const Imf::Header header = ExrHeader(w, h, o);
      std::vector<Imf::Rgba> pixels = ExrPixels(w, h, pix);
      release();
      WriteHalfRgbaExr(temp.Name().c_str(), header, pixels.data());
    } catch (const std::exception& e) {
      throw std::runtime_error("cannot write " + file + ": " + e.what());
    }
    temp.Commit();
    return c;
  }
  QuantizedPicture q = Quantize(w, h, pix, o.depth, threads);
  release();
  const ClipCounts clipped = q.clipped;
  std::string tagged;
  try {
    const EncodedPicture bytes = EncodePicture(q, o);
    q = QuantizedPicture();
    tagged = WithMetadata(bytes.Data(), bytes.Size(), ExportMetadata(w, h, o));
  } catch (const Magick::Exception& e) {
    throw std::runtime_error("cannot encode " + file + ": " + e.what());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("cannot encode " + file + ": " + e.what());
  }
  WriteFileWhole(file, tagged.data(), tagged.size());
  return clipped;
}

}  // namespace

ClipCounts ExportImage(const std::string& file, int w, int h, const float* pix,
                       const ExportOptions& o, unsigned threads) {
  return Export(file, w, h, pix, o, threads, [] {});
}

ClipCounts ExportImage(const std::string& file, int w, int h, std::unique_ptr<float[]> pix,
                       const ExportOptions& o, unsigned threads) {
  const float* p = pix.get();
  return Export(file, w, h, p, o, threads, [&pix] { pix.reset(); });
}
