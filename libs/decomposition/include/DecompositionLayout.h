// The files of a decomposition folder and their names: the colour ratio grids RbyL.bin, GbyL.bin
// and BbyL.bin, the unbroken run of mode files LumOut_0.bin, LumOut_1.bin, ... (the modes in
// extraction order, the residue last), the photo's metadata, metadata.exv (EXIF, IPTC and XMP as
// Exiv2 writes them), and the record of the run, decomposition.txt, written last.
#ifndef DECOMPOSITION_LAYOUT_H
#define DECOMPOSITION_LAYOUT_H

#include <string>

// The record of a completed run, beside the grid files.
extern const char* const RecordFileName;
// The photo's metadata, beside them.
extern const char* const MetadataFileName;

// "RbyL.bin", "GbyL.bin", "BbyL.bin" for channel 0, 1, 2 (red, green, blue over luminance).
const char* RatioFileName(int channel);
// "LumOut_" + index in decimal + ".bin".
std::string ModeFileName(int index);

class DecompositionLayout {
 public:
  // Names folder + "/" + file, the separator always added: the names the equalizer reads and
  // prints (a doubled separator is harmless, and the folder shows as the user gave it).
  explicit DecompositionLayout(std::string folder);
  // Names without a doubled separator when the folder ends with one: the names the decomposer
  // writes and prints.
  static DecompositionLayout WithoutDoubledSeparator(std::string folder);

  const std::string& Folder() const { return Folder_; }
  std::string File(const std::string& name) const;
  std::string RatioFile(int channel) const { return File(RatioFileName(channel)); }
  std::string ModeFile(int index) const { return File(ModeFileName(index)); }
  std::string RecordFile() const { return File(RecordFileName); }
  std::string MetadataFile() const { return File(MetadataFileName); }

 private:
  std::string Folder_;
  bool AvoidDoubledSeparator_ = false;
};

#endif  // DECOMPOSITION_LAYOUT_H
