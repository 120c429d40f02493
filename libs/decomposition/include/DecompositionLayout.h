// The files of a decomposition folder and their names: the colour ratio grids RbyL.bin, GbyL.bin
// and BbyL.bin, the unbroken run of mode files LumOut_0.bin, LumOut_1.bin, ... (the modes in
// extraction order, the residue last) and the record of the run, decomposition.txt, written last.
#ifndef DECOMPOSITION_LAYOUT_H
#define DECOMPOSITION_LAYOUT_H

#include <string>

// The record of a completed run, beside the grid files.
extern const char* const RecordFileName;

// "RbyL.bin", "GbyL.bin", "BbyL.bin" for Channel 0, 1, 2 (red, green, blue over luminance).
const char* RatioFileName(int Channel);
// "LumOut_" + Index in decimal + ".bin".
std::string ModeFileName(int Index);

class DecompositionLayout {
 public:
  // Names Folder + "/" + file, the separator always added: the names the equalizer reads and
  // prints (a doubled separator is harmless, and the folder shows as the user gave it).
  explicit DecompositionLayout(std::string Folder);
  // Names without a doubled separator when Folder ends with one: the names the decomposer
  // writes and prints.
  static DecompositionLayout WithoutDoubledSeparator(std::string Folder);

  const std::string& Folder() const { return Folder_; }
  std::string File(const std::string& Name) const;
  std::string RatioFile(int Channel) const { return File(RatioFileName(Channel)); }
  std::string ModeFile(int Index) const { return File(ModeFileName(Index)); }
  std::string RecordFile() const { return File(RecordFileName); }

 private:
  std::string Folder_;
  bool AvoidDoubledSeparator_ = false;
};

#endif  // DECOMPOSITION_LAYOUT_H
