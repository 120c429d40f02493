// Where a run's files go and how they are written: the grid folder (./output/BinData unless the
// command line names another) with the names the decomposition library gives its files, writing
// a grid with a message when that fails, removing what an earlier run left, and taking back what
// a failed run wrote.
#ifndef SIFRA_OUTPUT_LAYOUT_H
#define SIFRA_OUTPUT_LAYOUT_H

#include <string>
#include <vector>

#include "DecompositionLayout.h"
#include "Gridel.h"

// Root of the default layout, relative to the working folder; its grids go to
// OutputPath + "/BinData".
extern const std::string OutputPath;

class OutputLayout {
 public:
  // The default layout: ./output/BinData, which the run never creates.
  OutputLayout();
  // The grid files in Folder, which the run creates with its parents when it is missing.
  static OutputLayout ChosenFolder(const std::string& Folder);

  const std::string& Folder() const { return Folder_; }
  // True when the folder was named on the command line (created on demand).
  bool IsChosen() const { return Chosen_; }

  // Folder + "/" + Name ("./output/BinData/RbyL.bin" in the default layout), without a doubled
  // separator when Folder ends with one.
  std::string File(const std::string& Name) const { return Names_.File(Name); }
  // Ratio file Channel (RbyL.bin, GbyL.bin, BbyL.bin).
  std::string RatioFile(int Channel) const { return Names_.RatioFile(Channel); }
  // Folder + "/LumOut_" + Index + ".bin": mode file Index.
  std::string ModeFile(int Index) const { return Names_.ModeFile(Index); }
  std::string RecordFile() const { return Names_.RecordFile(); }
  std::string MetadataFile() const { return Names_.MetadataFile(); }

 private:
  explicit OutputLayout(const std::string& Folder, bool Chosen);

  std::string Folder_;
  bool Chosen_ = false;
  DecompositionLayout Names_;
};

// "./output/BinData/LumOut_" + Index + ".bin": mode file Index of the default layout.
std::string ModeFilePath(int Index);

// The files of one run in one layout. Every operation that fails says so on standard error,
// naming the file and the reason, and returns false; the caller ends the run.
class OutputFiles {
 public:
  explicit OutputFiles(const OutputLayout& Layout) : Layout_(Layout) {}

  const OutputLayout& Layout() const { return Layout_; }

  // A chosen folder: creates it with its parents when missing and checks that files can be
  // made in it. The default folder is left to the first write, as it always was.
  bool PrepareFolder();

  // Removes the record of an earlier run, so that until this run writes its own the folder says
  // that it does not hold a complete decomposition, and the earlier run's metadata file.
  bool RemoveEarlierRecord();

  // Writes Grid to Path with BinaryWrite (its console line included) and remembers the file.
  bool WriteGrid(const Gridel& Grid, const std::string& Path);

  // Writes Text as the record, whole or not at all (a temporary file renamed into place).
  bool WriteRecord(const std::string& Text);
  // Writes the bytes of the photo's metadata file the same way.
  bool WriteMetadata(const std::string& Bytes);

  // Removes the mode files First, First + 1, ... of an earlier run, up to the first one missing,
  // so that the unbroken run of mode files ends with this run's residue.
  bool RemoveStaleModeFiles(int First);

  // After a failure: removes every file this run wrote and the folders it created.
  void RemoveWritten();

 private:
  bool WriteWhole(const std::string& Path, const std::string& Bytes, const char* What);

  OutputLayout Layout_;
  std::vector<std::string> Written_;
  std::vector<std::string> CreatedFolders_;  // deepest last
};

#endif  // SIFRA_OUTPUT_LAYOUT_H
