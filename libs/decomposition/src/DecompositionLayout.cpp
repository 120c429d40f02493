// The names of a decomposition folder's files.
#include "DecompositionLayout.h"

#include <utility>

const char* const RecordFileName = "decomposition.txt";

const char* RatioFileName(int Channel) {
  static const char* const Names[] = {"RbyL.bin", "GbyL.bin", "BbyL.bin"};
  return Names[Channel];
}

std::string ModeFileName(int Index) { return "LumOut_" + std::to_string(Index) + ".bin"; }

DecompositionLayout::DecompositionLayout(std::string Folder) : Folder_(std::move(Folder)) {}

DecompositionLayout DecompositionLayout::WithoutDoubledSeparator(std::string Folder) {
  DecompositionLayout Layout(std::move(Folder));
  Layout.AvoidDoubledSeparator_ = true;
  return Layout;
}

std::string DecompositionLayout::File(const std::string& Name) const {
  if (AvoidDoubledSeparator_ && !Folder_.empty() && Folder_.back() == '/') return Folder_ + Name;
  return Folder_ + "/" + Name;
}
