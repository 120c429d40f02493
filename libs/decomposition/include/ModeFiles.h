// Which files of a decomposition folder are its modes: LumOut_0.bin to LumOut_N.bin, N the
// record's mode count when the folder holds a record that gives one, and otherwise the last of
// the unbroken run from LumOut_0.bin. Every one of them must be a sound grid file with values,
// and no mode file may lie beyond them (after a gap, or past the record's count): a damaged or
// stray file would otherwise end the modes early, or be left out, without a word.
#ifndef DECOMPOSITION_MODE_FILES_H
#define DECOMPOSITION_MODE_FILES_H

#include <optional>
#include <string>
#include <vector>

#include "DecompositionLayout.h"

struct ModeFileList {
  std::vector<std::string> Files;  // the mode files' paths, mode 0 first, the residue last
  // Empty when the list is sound; otherwise "<file>: <what is wrong>" (or, for a missing file, a
  // sentence naming it), and Files holds the sound ones before the fault.
  std::string Problem;
};

// The mode files of layout's folder; recordModes is the record's mode count when there is one
// (its mode files are LumOut_0.bin to LumOut_<recordModes>.bin). Without a record, a folder with
// no LumOut_0.bin has no modes, which is not a Problem.
ModeFileList FindModeFiles(const DecompositionLayout& layout, std::optional<int> recordModes);

// The index of a mode file's name ("LumOut_12.bin" is 12, in decimal without leading zeros), or
// -1 for any other name.
int ModeFileIndex(const std::string& fileName);

#endif  // DECOMPOSITION_MODE_FILES_H
