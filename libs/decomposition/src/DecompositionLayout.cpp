// The names of a decomposition folder's files.
#include "DecompositionLayout.h"

#include <utility>

// Builds the names and paths of a decomposition folder's files: the free functions give bare
// names, and File joins a name to the folder text, which is kept as given.
const char* const RecordFileName = "decomposition.txt";
const char* const MetadataFileName = "metadata.exv";

const char* RatioFileName(int channel) {
  static const char* const names[] = {"RbyL.bin", "GbyL.bin", "BbyL.bin"};
  return names[channel];
}

std::string ModeFileName(int index) { return "LumOut_" + std::to_string(index) + ".bin"; }

DecompositionLayout::DecompositionLayout(std::string folder) : Folder_(std::move(folder)) {}

DecompositionLayout DecompositionLayout::WithoutDoubledSeparator(std::string folder) {
  DecompositionLayout layout(std::move(folder));
  layout.AvoidDoubledSeparator_ = true;
  return layout;
}

std::string DecompositionLayout::File(const std::string& name) const {
  // For a folder "out/" this gives "out/RbyL.bin" with the flag set and "out//RbyL.bin" without
  // it.
  if (AvoidDoubledSeparator_ && !Folder_.empty() && Folder_.back() == '/') return Folder_ + name;
  return Folder_ + "/" + name;
}
