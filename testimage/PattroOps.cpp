// Pattro's operations: the row stripes picture and the three further image makers.
#include "PattroOps.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "FpTraps.h"
#include "PFMImage.h"
#include "PictureIO.h"

namespace {

// 1 / 2.2 as a double.
const double kInverseGamma = 0.45454545454545453;
// A truncated 2 pi, kept as the patterns have always been drawn with it.
const double kTwoPi = 6.28318;

const char* const kDumpName = "output/dumprow.txt";

// A picture or an array for the W x H picture outName made from inName that the machine cannot
// hold, said on standard error.
void ReportAllocationFailure(const std::string& inName, const std::string& outName, std::size_t W,
                             std::size_t H, const std::exception& e) {
  const std::string reason =
      dynamic_cast<const std::bad_alloc*>(&e)
          ? std::string("not enough memory")
          : std::string("the image library cannot hold it (") + e.what() + ")";
  std::cerr << "Cannot make the picture \"" << outName << "\" of " << W << " x " << H << " from \""
            << inName << "\": " << reason << "." << std::endl;
}

// True when the names a and b lead to one file: the same file when both exist (hard links
// included), otherwise the same path once "." , ".." and symbolic links are resolved.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && pa == pb;
}

// The dump's text, written at once so that a failed write is seen with its reason; a dump that
// is not whole does not stay.
void WriteDump(std::ofstream& dump, const std::string& text) {
  errno = 0;
  dump << text;
  dump.close();
  if (!dump.fail()) return;
  const int reason = errno;
  std::remove(kDumpName);
  std::cerr << "Cannot write the row dump \"" << kDumpName << "\""
            << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string())
            << "; the picture is made without it." << std::endl;
}

struct PatternValues {
  int W = 0, H = 0;
  double A = 10, B = 20, C = 1, D = 1;
};

enum class PatternStart { Draw, Nothing, Refused };

PatternStart ReadPatternValues(int argc, const PattroArgs& args, PatternValues& p) {
  if (!ReadInt(argc, args, 1, "width", p.W) || !ReadInt(argc, args, 2, "height", p.H))
    return PatternStart::Refused;
  // Summed in 64 bits so that extreme sizes cannot overflow.
  if (static_cast<long long>(p.W) + p.H == 0) return PatternStart::Nothing;
  if (!ReadDouble(argc, args, 3, "value A", p.A) || !ReadDouble(argc, args, 4, "value B", p.B) ||
      !ReadDouble(argc, args, 5, "value C", p.C) || !ReadDouble(argc, args, 6, "value D", p.D))
    return PatternStart::Refused;
  // Below this the frequencies divide by zero and the image has no pixels to draw.
  if (p.W <= 0 || p.H <= 0) {
    std::cerr << "Image size " << p.W << " x " << p.H
              << " refused: width and height must both be positive." << std::endl;
    return PatternStart::Refused;
  }
  return PatternStart::Draw;
}

// Fills a W x H image with f(i, j) and writes it as "Im1.exr" with image row 0 at the bottom.
template <typename F>
int DrawPattern(const PatternValues& p, F f) {
  try {
    PFMImage image(p.W, p.H);
    for (int i = 0; i < p.H; ++i)
      for (int j = 0; j < p.W; ++j) {
        const float v = static_cast<float>(f(i, j));
        image(i, j) = PFMPixel(v, v, v);
      }
    const ScopedFpTraps traps(0);
    return image.Write("Im1.exr", false) ? 0 : 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "Image size " << p.W << " x " << p.H << " refused: not enough memory."
              << std::endl;
    return 1;
  }
}

}  // namespace

int RowPickCopy(int argc, const PattroArgs& args) {
  std::string inName, outName;
  int y = 0;
  ReadName(argc, args, 1, inName);
  if (!ReadInt(argc, args, 2, "row index", y)) return 1;
  ReadName(argc, args, 3, outName);
  // The picture would replace the dump written just before it.
  if (!outName.empty() && SameFile(outName, kDumpName)) {
    std::cerr << "Cannot write the picture \"" << outName << "\": it is the row dump \""
              << kDumpName << "\"; choose another name." << std::endl;
    return 1;
  }

  Magick::Image in;
  if (!LoadPicture(inName, in)) return 1;
  const std::size_t W = in.columns(), H = in.rows();
  if (y < 0 || static_cast<std::size_t>(y) >= H) {
    std::cerr << "Row index " << y << " is outside the picture \"" << inName << "\" of height " << H
              << " (rows 0 to " << H - 1 << ")." << std::endl;
    return 1;
  }

  bool dumping = false;
  try {
    const std::vector<Magick::PixelPacket> row = PixelBlock(in, 0, y, W, 1);
    Magick::Image out = WhitePicture(W, H);
    // Without the file the run goes on; only the dump is lost, and the user is told so.
    errno = 0;
    std::ofstream dump(kDumpName, std::ios::out | std::ios::trunc);
    dumping = static_cast<bool>(dump);
    if (!dumping)
      std::cerr << "Cannot write the row dump \"" << kDumpName << "\""
                << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string())
                << "; the picture is made without it (run Pattro in a folder that holds output/)."
                << std::endl;
    std::ostringstream sums;
    for (std::size_t x = 0; x < W; ++x) {
      const double r = QuantumToFraction(row[x].red);
      const double g = QuantumToFraction(row[x].green);
      const double b = QuantumToFraction(row[x].blue);
      const double s = std::pow(r, 2.2) + std::pow(g, 2.2) + std::pow(b, 2.2);
      if (dumping) sums << s << '\n';
      SetColumnGrey(out, x, std::pow(s, kInverseGamma));
    }
    if (dumping) WriteDump(dump, sums.str());
    if (SavePicture(out, outName)) return 0;
  } catch (const std::exception& e) {
    ReportAllocationFailure(inName, outName, W, H, e);
  }
  // The dump belongs to the failed run: nothing of it stays.
  if (dumping) std::remove(kDumpName);
  return 1;
}

int Pattro1(int argc, const PattroArgs& args) {
  PatternValues p;
  const PatternStart start = ReadPatternValues(argc, args, p);
  if (start != PatternStart::Draw) return start == PatternStart::Nothing ? 0 : 1;
  const double wy = p.A * kTwoPi / p.H;
  const double wx = p.B * kTwoPi / p.W;
  return DrawPattern(p, [&](int i, int j) {
    return p.D * j + (std::sin(i * wy) * std::cos(j * wx) +
                      std::sin(i * std::cos(j * wx / 2) * wy / 4) + p.C * i);
  });
}

int Pattro2(int argc, const PattroArgs& args) {
  PatternValues p;
  const PatternStart start = ReadPatternValues(argc, args, p);
  if (start != PatternStart::Draw) return start == PatternStart::Nothing ? 0 : 1;
  const double wx = p.B * kTwoPi / p.W;
  return DrawPattern(p, [&](int, int j) { return p.C + p.C * std::sin(j * wx); });
}

int Pattro3(int argc, const PattroArgs& args) {
  std::string inName, outName;
  ReadName(argc, args, 1, inName);
  ReadName(argc, args, 2, outName);

  Magick::Image in;
  if (!LoadPicture(inName, in)) return 1;
  const std::size_t W = in.columns(), H = in.rows();
  try {
    const std::vector<Magick::PixelPacket> pixels = PixelBlock(in, 0, 0, W, H);
    Magick::Image out = WhitePicture(W, H);
    for (std::size_t x = 0; x < W; ++x)
      for (std::size_t y = 0; y < H; ++y) {
        const Magick::PixelPacket& p = pixels[y * W + x];
        if (QuantumToFraction(p.red) + QuantumToFraction(p.green) + QuantumToFraction(p.blue) <
            0.1) {
          SetColumnGrey(out, x, static_cast<double>(H - y) / static_cast<double>(H));
          break;
        }
      }
    return SavePicture(out, outName) ? 0 : 1;
  } catch (const std::exception& e) {
    ReportAllocationFailure(inName, outName, W, H, e);
    return 1;
  }
}
