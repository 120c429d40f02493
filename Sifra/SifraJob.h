// The decomposer's job: its words, the image reading and colour separation, the ratio grids.
#ifndef SIFRA_JOB_H
#define SIFRA_JOB_H

#include <string>

#include "Gridel.h"

// Root of the output layout, relative to the working folder. The grids go to OutputPath +
// "/BinData"; no folder is ever created.
extern const std::string OutputPath;

// "./output/BinData/LumOut_" + Index + ".bin": mode file Index of the output layout.
std::string ModeFilePath(int Index);

// The words of the command line.
struct SifraWords {
  std::string FileName;    // the picture, taken whole from the first argument (spaces kept)
  int NumModes = 1;        // the second argument when it reads as an integer, 1 otherwise
  std::string DomainWord;  // read only when the count was read
};

// Reads the words from argv[1..argc-1]: the file name whole from argv[1]; the mode count with
// >> from argv[2], kept at 1 when that fails, in which case no further word is read; then the
// domain word with >> from argv[3]. Further arguments are ignored.
SifraWords ReadSifraWords(int argc, const char* const* argv);

// True for the log domain: every domain word except exactly "Linear" or "linear".
bool IsLogDomain(const std::string& DomainWord);

// Reads the picture FileName and fills the luminance L = 0.3 R + 0.7 G + 0.01 B + 0.01 of the
// linearised channels (each channel fraction raised to 2.2) and the ratios R/L, G/L, B/L, element
// (y, x) for pixel column x, row y. When the picture cannot be read, or has zero width or height,
// or is not valid: prints "Error loading <FileName>" on standard output and the reason on
// standard error, and leaves the four grids unchanged.
void ReadImage(const std::string& FileName, Gridel& RbyL, Gridel& GbyL, Gridel& BbyL,
               Gridel& Luminance);

// Writes Grid to Path with BinaryWrite; when the file cannot be created or fully written, says so
// on standard error and ends the process with status 1 before any further work.
void WriteGridOrExit(const Gridel& Grid, const std::string& Path);

// The whole job for one picture: reads it, writes the three ratio grids, then runs the
// decomposition. Ends the process with status 1 when the picture is unusable (no file is written
// then) or a grid file cannot be written.
void ImageDecomp(const std::string& FileName, int NumModes, bool LogDomain);

#endif  // SIFRA_JOB_H
