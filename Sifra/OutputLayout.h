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

// The files of one run in one layout, put in place whole or not at all. The run holds a lock on
// the folder from PrepareFolder on, so a second run into the same folder is refused while this
// one lasts, and writes its files into a hidden staging folder inside it
// (".sifra-run-XXXXXX"); only WriteRecord, once every file is there, moves them over the
// earlier decomposition's, so a run that fails at any step before leaves the folder as it was,
// and its clean-up removes only its own staged files. The console names every file by its final
// name. When the default folder is missing or cannot take the staging folder, the files are
// written straight to their names, as they always were, and the first write says why it fails.
//
// Every operation that fails says so on standard error, naming the file and the reason, and
// returns false; the caller ends the run.
class OutputFiles {
 public:
  explicit OutputFiles(const OutputLayout& Layout) : Layout_(Layout) {}
  ~OutputFiles();
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  const OutputLayout& Layout() const { return Layout_; }

  // A chosen folder: creates it with its parents when missing. Then, for a chosen folder and an
  // existing default one: locks it (refused while another run holds it) and makes the staging
  // folder, which also proves that files can be made there. The default folder is otherwise left
  // to the first write, as it always was.
  bool PrepareFolder();

  // False, with a message, when Picture is one of the files this run writes or removes in the
  // folder (the record, the metadata file, a grid file, a mode file an earlier run left):
  // compared by device and inode, so that no other spelling of its name gets past.
  bool PictureIsNoOutput(const std::string& Picture) const;

  // Checks that the record and the metadata file of an earlier run can be replaced; they are
  // removed first when the run's files are moved into place (or now, when they are written
  // straight to their names), so that a folder without a record holds an incomplete
  // decomposition and the earlier photo's metadata never passes for this one's.
  bool RemoveEarlierRecord();

  // Writes Grid for Path with BinaryWrite (its console line, naming Path, included) and
  // remembers the file.
  bool WriteGrid(const Gridel& Grid, const std::string& Path);

  // Writes Text as the record, whole or not at all, and puts the run's files in place.
  bool WriteRecord(const std::string& Text);
  // Writes the bytes of the photo's metadata file the same way.
  bool WriteMetadata(const std::string& Bytes);

  // The mode files First, First + 1, ... of an earlier run, up to the first one missing, are
  // removed when this run's files are put in place, so that the unbroken run of mode files ends
  // with this run's residue; checked now.
  bool RemoveStaleModeFiles(int First);

  // After a failure: removes every file this run wrote, its staging folder and the folders it
  // created; nothing else.
  void RemoveWritten();

 private:
  bool Staging() const { return !Staging_.empty(); }
  bool RemoveStaleNow(int First);
  bool PutInPlace();
  bool WriteWhole(const std::string& Path, const std::string& Bytes, const char* What);

  OutputLayout Layout_;
  std::vector<std::string> Written_;         // final names written straight, or staged names
  std::vector<std::string> Targets_;         // the final name of each staged file
  std::vector<std::string> CreatedFolders_;  // deepest last
  std::string Staging_;                      // the staging folder, empty when writing straight
  int LockFd_ = -1;
  int StaleFrom_ = -1;  // the first stale mode file to remove, -1 for none asked
  bool RemoveRecord_ = false;
};

#endif  // SIFRA_OUTPUT_LAYOUT_H
