// The output layout and the writing, removing and taking back of one run's files.
#include "OutputLayout.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

const std::string OutputPath = "./output";

OutputLayout::OutputLayout(const std::string& Folder, bool Chosen)
    : Folder_(Folder),
      Chosen_(Chosen),
      Names_(DecompositionLayout::WithoutDoubledSeparator(Folder)) {}

OutputLayout::OutputLayout() : OutputLayout(OutputPath + "/BinData", false) {}

OutputLayout OutputLayout::ChosenFolder(const std::string& Folder) {
  return OutputLayout(Folder, true);
}

std::string ModeFilePath(int Index) { return OutputLayout().ModeFile(Index); }

namespace {

bool Exists(const fs::path& P) {
  std::error_code Ec;
  return fs::symlink_status(P, Ec).type() != fs::file_type::not_found && !Ec;
}

}  // namespace

bool OutputFiles::PrepareFolder() {
  if (!Layout_.IsChosen()) return true;
  const std::string& Folder = Layout_.Folder();
  // The folders that are missing now are the ones this run makes, and takes back if it fails.
  std::vector<std::string> Missing;
  for (fs::path P = Folder; !P.empty() && !Exists(P); P = P.parent_path()) {
    Missing.insert(Missing.begin(), P.string());
    if (P == P.parent_path()) break;
  }
  std::error_code Ec;
  fs::create_directories(Folder, Ec);
  if (Ec) {
    std::cerr << "Cannot create the output folder " << Folder << ": " << Ec.message() << std::endl;
    return false;
  }
  CreatedFolders_ = Missing;
  if (!fs::is_directory(Folder, Ec)) {
    std::cerr << "Cannot use " << Folder << " as the output folder: it is not a folder."
              << std::endl;
    return false;
  }
  // Only making a file tells for sure whether files can be made there (permissions, a
  // read-only file system, the caller's rights).
  std::string Probe = Layout_.File(".sifra-probe-XXXXXX");
  const int Fd = ::mkstemp(Probe.data());
  if (Fd < 0) {
    std::cerr << "Cannot write into the output folder " << Folder << ": " << std::strerror(errno)
              << std::endl;
    return false;
  }
  ::close(Fd);
  ::unlink(Probe.c_str());
  return true;
}

bool OutputFiles::RemoveEarlierRecord() {
  // The record first: without it the folder says it holds no complete decomposition, and the
  // earlier photo's metadata must not pass for this one's.
  for (const auto& [Path, What] : {std::pair{Layout_.RecordFile(), "the record"},
                                   std::pair{Layout_.MetadataFile(), "the photo's metadata"}}) {
    if (std::remove(Path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) continue;
    std::cerr << "Cannot remove " << Path << ", " << What
              << " of an earlier run: " << std::strerror(errno) << ". Remove it by hand."
              << std::endl;
    return false;
  }
  return true;
}

bool OutputFiles::WriteGrid(const Gridel& Grid, const std::string& Path) {
  if (Grid.BinaryWrite(Path)) {
    Written_.push_back(Path);
    return true;
  }
  std::cerr << "Cannot write " << Path << ": the file could not be created or fully written. ";
  if (Layout_.IsChosen())
    std::cerr << "Make sure the folder " << Layout_.Folder() << " is writable and has room.";
  else
    std::cerr << "Create the folder " << Layout_.Folder() << " in the working folder "
              << "(Sifra creates no folder) and make sure it is writable.";
  std::cerr << std::endl;
  return false;
}

bool OutputFiles::WriteRecord(const std::string& Text) {
  return WriteWhole(Layout_.RecordFile(), Text, "the record");
}

bool OutputFiles::WriteMetadata(const std::string& Bytes) {
  return WriteWhole(Layout_.MetadataFile(), Bytes, "the photo's metadata");
}

bool OutputFiles::WriteWhole(const std::string& Path, const std::string& Bytes, const char* What) {
  const std::string Part = Path + ".part";
  {
    std::ofstream Out(Part, std::ios::out | std::ios::trunc | std::ios::binary);
    Out << Bytes;
    Out.close();
    if (Out && std::rename(Part.c_str(), Path.c_str()) == 0) {
      Written_.push_back(Path);
      return true;
    }
  }
  const int Reason = errno;
  std::error_code Ec;
  if (fs::is_regular_file(Part, Ec)) fs::remove(Part, Ec);
  std::cerr << "Cannot write " << What << " " << Path << " (by way of " << Part
            << "): " << std::strerror(Reason) << "." << std::endl;
  return false;
}

bool OutputFiles::RemoveStaleModeFiles(int First) {
  // The equalizer takes every mode file of the unbroken run from index 0, so mode files left by
  // an earlier run with more modes would be recomposed as if they belonged to this one. The run
  // is cut right after this decomposition's last file.
  for (int i = First;; ++i) {
    const std::string Path = Layout_.ModeFile(i);
    struct stat Info;
    if (stat(Path.c_str(), &Info) != 0) return true;
    std::cout << "Removing " << Path << ", left by an earlier run" << std::endl;
    if (std::remove(Path.c_str()) != 0) {
      std::cerr << "Cannot remove " << Path << ": the equalizer would take it for a mode of this "
                << "decomposition. Remove it by hand." << std::endl;
      return false;
    }
  }
}

void OutputFiles::RemoveWritten() {
  std::error_code Ec;
  for (auto It = Written_.rbegin(); It != Written_.rend(); ++It) fs::remove(*It, Ec);
  Written_.clear();
  // Deepest first; a folder that holds anything else is not empty and stays.
  for (auto It = CreatedFolders_.rbegin(); It != CreatedFolders_.rend(); ++It) fs::remove(*It, Ec);
  CreatedFolders_.clear();
}
