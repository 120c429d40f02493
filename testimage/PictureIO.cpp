// Picture reading, writing and quantum conversion for Pattro.
#include "PictureIO.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "FpTraps.h"
#include "InputFileKind.h"
#include "MagickFileName.h"
#include "PictureChecks.h"
#include "UprightPicture.h"
#include "WorkingSpace.h"

// QuantumRange names Quantum unqualified.
using MagickCore::Quantum;

namespace {

namespace fs = std::filesystem;

bool IsFile(const std::string& name) {
  std::error_code ec;
  return fs::exists(name, ec);
}

// Why a write under name failed, for a message that starts with the file name. The library's
// own text for an unknown extension speaks of the format of the picture in memory ("XC", the
// colour it was filled with), which says nothing to the user.
std::string WriteFailure(const std::string& name, const std::exception& e) {
  if (name.empty()) return "no output name was given";
  const fs::path path(name);
  if (dynamic_cast<const Magick::ErrorMissingDelegate*>(&e)) {
    if (path.extension().empty()) return "the name has no extension to choose a picture format by";
    return "no picture format is known for the extension \"" + path.extension().string() + "\"";
  }
  const fs::path folder = path.parent_path();
  std::error_code ec;
  if (!folder.empty() && !fs::is_directory(folder, ec))
    return "the folder \"" + folder.string() + "\" does not exist";
  return e.what();
}

}  // namespace

bool LoadPicture(const std::string& name, Magick::Image& picture) {
  const std::string notAFile = NotAFileReason(name);
  if (!notAFile.empty()) {
    ReportPictureLoadError(name, notAFile);
    return false;
  }
  const ScopedFpTraps traps(0);
  // "Error loading" alone does not say whether the file is missing, damaged or of an unknown
  // format: the library's reason follows on standard error, as Sifra gives it.
  std::string failure;
  try {
    picture.read(name);
  } catch (const Magick::Warning&) {
    // A warning still leaves a picture behind; the checks below decide whether it is usable.
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure.empty()) failure = UnusablePictureReason(name, picture);
  if (!failure.empty()) {
    ReportPictureLoadError(name, failure);
    return false;
  }
  try {
    const std::string note = WorkingSpaceNote(name, ConvertToWorkingSpace(picture));
    if (!note.empty()) std::cerr << note << std::endl;
    TurnUpright(picture);
  } catch (const Magick::Warning&) {
  } catch (const std::exception&) {
    std::cout << "Error loading " << name << std::endl;
    return false;
  }
  return true;
}

bool SavePicture(Magick::Image& picture, const std::string& name) {
  const ScopedFpTraps traps(0);
  const bool existed = IsFile(name);
  try {
    picture.write(LiteralMagickName(name));
  } catch (const Magick::Warning& w) {
    // The picture was written; the warning is worth showing but is not a failure.
    std::cerr << w.what() << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "Cannot write the picture \"" << name << "\": " << WriteFailure(name, e) << "."
              << std::endl;
    // A file begun by this write holds no complete picture; one that was there before stays.
    std::error_code ec;
    if (!existed && !name.empty()) fs::remove(name, ec);
    return false;
  }
  return true;
}

Magick::Image WhitePicture(std::size_t width, std::size_t height) {
  const ScopedFpTraps traps(0);
  return Magick::Image(Magick::Geometry(width, height), Magick::ColorRGB(1.0, 1.0, 1.0));
}

std::vector<Magick::PixelPacket> PixelBlock(const Magick::Image& picture, std::size_t x,
                                            std::size_t y, std::size_t width, std::size_t height) {
  std::vector<Magick::PixelPacket> block(width * height);
  const ScopedFpTraps traps(0);
  const Magick::PixelPacket* source =
      picture.getConstPixels(static_cast<ssize_t>(x), static_cast<ssize_t>(y), width, height);
  if (!source) throw std::runtime_error("the image library gave no pixels");
  std::copy(source, source + block.size(), block.begin());
  return block;
}

double QuantumToFraction(Magick::Quantum q) { return static_cast<double>(q) / QuantumRange; }

Magick::Quantum FractionToQuantum(double v) {
  if (!(v > 0.0)) return 0;  // NaN too
  if (v >= 1.0) return QuantumRange;
  return static_cast<Magick::Quantum>(v * QuantumRange);
}

void SetColumnGrey(Magick::Image& picture, std::size_t x, double v) {
  const Magick::Quantum q = FractionToQuantum(v);
  const ScopedFpTraps traps(0);
  const std::size_t rows = picture.rows();
  picture.modifyImage();
  Magick::PixelPacket* column = picture.getPixels(static_cast<ssize_t>(x), 0, 1, rows);
  for (std::size_t y = 0; y < rows; ++y) {
    column[y].red = q;
    column[y].green = q;
    column[y].blue = q;
    column[y].opacity = 1;
  }
  picture.syncPixels();
}
