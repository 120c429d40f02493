// The decomposer's job: word reading, image reading and colour separation, ratio grid output.
#include "SifraJob.h"

#include <Magick++.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "DecompositionRun.h"

const std::string OutputPath = "./output";

std::string ModeFilePath(int Index) {
  return OutputPath + "/BinData/LumOut_" + std::to_string(Index) + ".bin";
}

SifraWords ReadSifraWords(int argc, const char* const* argv) {
  SifraWords Words;
  if (argc < 2) return Words;
  Words.FileName = argv[1];
  if (argc < 3) return Words;
  // Read into a temporary: a failed >> stores 0, and the count must stay 1 then.
  int Count = 0;
  std::istringstream CountWord(argv[2]);
  if (!(CountWord >> Count)) return Words;
  Words.NumModes = Count;
  if (argc < 4) return Words;
  std::istringstream DomainWord(argv[3]);
  DomainWord >> Words.DomainWord;
  return Words;
}

bool IsLogDomain(const std::string& DomainWord) {
  return DomainWord != "Linear" && DomainWord != "linear";
}

namespace {

void ReportLoadError(const std::string& FileName, const std::string& Reason) {
  std::cout << "Error loading " << FileName << std::endl;
  std::cerr << "Cannot read the picture \"" << FileName << "\": " << Reason << std::endl;
}

}  // namespace

void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance) {
  Magick::Image Picture;
  try {
    Picture.read(FileName);
  } catch (const Magick::Warning& W) {
    // The picture was read; the library only remarks on it.
    std::cerr << "Warning on the picture \"" << FileName << "\": " << W.what() << std::endl;
  } catch (const std::exception& E) {
    ReportLoadError(FileName, E.what());
    return;
  }
  const Magick::Geometry Size = Picture.size();
  const int Width = static_cast<int>(Size.width());
  const int Height = static_cast<int>(Size.height());
  if (Width == 0 || Height == 0 || !Picture.isValid()) {
    ReportLoadError(FileName, "the picture has no pixels or is not valid");
    return;
  }

  // Palette pictures are turned into direct colour first: for a palette picture the library's
  // pixelColor(x, y) returns the palette entry of the last pixel fetched, not of (x, y). The
  // conversion keeps every colour exactly.
  if (Picture.classType() == Magick::PseudoClass) Picture.classType(Magick::DirectClass);

  RbyL = Gridel(Height, Width);
  GbyL.resize(RbyL);
  BbyL.resize(RbyL);
  Luminance.resize(RbyL);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      Magick::ColorRGB Pixel;
      Pixel = Picture.pixelColor(x, y);
      const double R = std::pow(Pixel.red(), 2.2);
      const double G = std::pow(Pixel.green(), 2.2);
      const double B = std::pow(Pixel.blue(), 2.2);
      const double L = 0.3 * R + 0.7 * G + 0.01 * B + 0.01;
      Luminance(y, x) = L;
      RbyL(y, x) = R / L;
      GbyL(y, x) = G / L;
      BbyL(y, x) = B / L;
    }
}

void WriteGridOrExit(const Gridel& Grid, const std::string& Path) {
  if (Grid.BinaryWrite(Path)) return;
  std::cerr << "Cannot write " << Path << ": the file could not be created or fully written. "
            << "Create the folder " << OutputPath << "/BinData in the working folder "
            << "(Sifra creates no folder) and make sure it is writable." << std::endl;
  std::exit(1);
}

void ImageDecomp(const std::string& FileName, int NumModes, bool LogDomain) {
  Gridel RbyL(0, 0);
  Gridel GbyL(0, 0);
  Gridel BbyL(0, 0);
  Gridel Luminance(0, 0);
  ReadImage(FileName, RbyL, GbyL, BbyL, Luminance);
  // ReadImage has said why; nothing is written and no decomposition starts on an empty grid.
  if (Luminance.NRows() == 0 || Luminance.NCols() == 0) std::exit(1);

  WriteGridOrExit(RbyL, OutputPath + "/BinData/RbyL.bin");
  WriteGridOrExit(GbyL, OutputPath + "/BinData/GbyL.bin");
  WriteGridOrExit(BbyL, OutputPath + "/BinData/BbyL.bin");
  RunDecompositionStage(Luminance, NumModes, LogDomain);
}
