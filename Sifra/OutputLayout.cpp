// The output layout and the writing, staging, putting in place and taking back of one run's
// files.
#include "OutputLayout.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <utility>

#include "FileIdentity.h"
#include "ModeFiles.h"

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

// The staging folders' names: a dot keeps them out of listings, and no reader of the folder
// takes a name of this form for one of its files.
const std::string StagingPrefix = ".sifra-run-";

bool Exists(const fs::path& P) {
  struct stat Info;
  return ::lstat(P.c_str(), &Info) == 0 || errno != ENOENT;
}

bool IsFolder(const std::string& P) {
  struct stat Info;
  return ::stat(P.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

// The mode file indices at or after First among Folder's names, in order.
std::vector<int> ModeIndicesFrom(const std::string& Folder, int First) {
  std::vector<int> Indices;
  if (DIR* Dir = ::opendir(Folder.c_str())) {
    while (const dirent* Entry = ::readdir(Dir)) {
      const int Index = ModeFileIndex(Entry->d_name);
      if (Index >= First) Indices.push_back(Index);
    }
    ::closedir(Dir);
  }
  std::sort(Indices.begin(), Indices.end());
  return Indices;
}

// Why Folder, named with -o, cannot be made when it is not there as a folder.
std::string NoFolderReason(const std::string& Folder) {
  struct stat Info;
  if (::lstat(Folder.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode) &&
      ::stat(Folder.c_str(), &Info) != 0) {
    std::error_code Ec;
    return "it is a symbolic link to " + fs::read_symlink(Folder, Ec).string() +
           ", which does not exist";
  }
  return std::strerror(ENOTDIR);
}

}  // namespace

OutputFiles::~OutputFiles() {
  if (LockFd_ >= 0) ::close(LockFd_);
}

bool OutputFiles::PrepareFolder() {
  const std::string& Folder = Layout_.Folder();
  if (Layout_.IsChosen()) {
    // The folders missing now are made one by one: only those this run's mkdir made are its own
    // to take back (another run may make the same ones at the same time).
    std::vector<fs::path> Missing;
    for (fs::path P = Folder; !P.empty() && !Exists(P); P = P.parent_path()) {
      Missing.insert(Missing.begin(), P);
      if (P == P.parent_path()) break;
    }
    for (const fs::path& P : Missing) {
      if (::mkdir(P.c_str(), 0777) == 0) {
        CreatedFolders_.push_back(P.string());
      } else if (errno != EEXIST) {
        std::cerr << "Cannot create the output folder " << Folder << ": " << std::strerror(errno)
                  << std::endl;
        return false;
      }
    }
    if (!IsFolder(Folder)) {
      std::cerr << "Cannot create the output folder " << Folder << ": " << NoFolderReason(Folder)
                << std::endl;
      return false;
    }
  } else if (!IsFolder(Folder)) {
    return true;  // the first write says what is missing
  }

  LockFd_ = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (LockFd_ >= 0 && ::flock(LockFd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    std::cerr << "Cannot decompose into " << Folder
              << ": another Sifra run is writing its decomposition there. Wait until it has "
                 "ended, or choose another folder with -o."
              << std::endl;
    return false;
  }
  // (A file system without locks lets the run go on unguarded, as every run did before.)

  // With the lock held, a staging folder left here is one of a run that was killed.
  if (DIR* Dir = ::opendir(Folder.c_str())) {
    std::vector<std::string> Abandoned;
    while (const dirent* Entry = ::readdir(Dir))
      if (std::string(Entry->d_name).rfind(StagingPrefix, 0) == 0)
        Abandoned.push_back(Layout_.File(Entry->d_name));
    ::closedir(Dir);
    std::error_code Ec;
    for (const std::string& A : Abandoned)
      if (fs::is_directory(fs::symlink_status(A, Ec))) fs::remove_all(A, Ec);
  }

  // Making the staging folder also tells for sure whether files can be made there (permissions,
  // a read-only file system, the caller's rights).
  std::string Pattern = Layout_.File(StagingPrefix + "XXXXXX");
  if (::mkdtemp(Pattern.data()) == nullptr) {
    if (!Layout_.IsChosen()) return true;  // the first write says why it cannot be written
    std::cerr << "Cannot write into the output folder " << Folder << ": " << std::strerror(errno)
              << std::endl;
    return false;
  }
  Staging_ = Pattern;
  return true;
}

bool OutputFiles::PictureIsNoOutput(const std::string& Picture) const {
  const auto Pic = IdentityOf(Picture);
  if (!Pic || !Pic->Leaf.empty()) return true;  // not there: the reading says so
  std::vector<std::string> Outputs = {Layout_.RecordFile(), Layout_.MetadataFile(),
                                      Layout_.RatioFile(0), Layout_.RatioFile(1),
                                      Layout_.RatioFile(2)};
  for (const int Index : ModeIndicesFrom(Layout_.Folder(), 0))
    Outputs.push_back(Layout_.ModeFile(Index));
  for (const std::string& Output : Outputs)
    if (IdentityOf(Output) == Pic) {
      std::cerr << "Cannot decompose \"" << Picture << "\": it is " << Output
                << ", a file this run replaces or removes. Copy the picture elsewhere first."
                << std::endl;
      return false;
    }
  return true;
}

bool OutputFiles::RemoveEarlierRecord() {
  // The record first: without it the folder says it holds no complete decomposition, and the
  // earlier photo's metadata must not pass for this one's.
  const std::pair<std::string, const char*> Earlier[] = {
      {Layout_.RecordFile(), "the record"}, {Layout_.MetadataFile(), "the photo's metadata"}};
  if (Staging()) {
    // Removed only when this run's files are put in place; a folder in their place would stop
    // that half-way, so it stops the run now.
    for (const auto& [Path, What] : Earlier)
      if (IsFolder(Path)) {
        std::cerr << "Cannot remove " << Path << ", " << What
                  << " of an earlier run: " << std::strerror(EISDIR) << ". Remove it by hand."
                  << std::endl;
        return false;
      }
    RemoveRecord_ = true;
    return true;
  }
  for (const auto& [Path, What] : Earlier) {
    if (std::remove(Path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) continue;
    std::cerr << "Cannot remove " << Path << ", " << What
              << " of an earlier run: " << std::strerror(errno) << ". Remove it by hand."
              << std::endl;
    return false;
  }
  return true;
}

bool OutputFiles::WriteGrid(const Gridel& Grid, const std::string& Path) {
  if (Grid.NRows() == 0) return true;  // BinaryWrite writes nothing
  const std::string Into = Staging() ? Staging_ + "/" + fs::path(Path).filename().string() : Path;
  errno = 0;
  bool Written = Grid.BinaryWrite(Into, Path);
  int Reason = errno;
  if (Written) {
    Written_.push_back(Into);
    if (Staging()) Targets_.push_back(Path);
    // A folder under the file's name would stop the files' move into place half-way.
    if (Staging() && IsFolder(Path)) {
      Written = false;
      Reason = EISDIR;
    }
  }
  if (Written) return true;
  std::cerr << "Cannot write " << Path << ": " << std::strerror(Reason != 0 ? Reason : EIO) << ". ";
  if (Layout_.IsChosen() || Reason != ENOENT)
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
  const std::string Part =
      Staging() ? Staging_ + "/" + fs::path(Path).filename().string() : Path + ".part";
  {
    std::ofstream Out(Part, std::ios::out | std::ios::trunc | std::ios::binary);
    Out << Bytes;
    Out.close();
    if (Out) {
      if (Staging()) {
        Written_.push_back(Part);
        // The record comes last and puts everything in place; any other file waits with the
        // grids, unless a folder under its name would stop the move half-way.
        if (Path == Layout_.RecordFile()) return PutInPlace();
        Targets_.push_back(Path);
        if (!IsFolder(Path)) return true;
        errno = EISDIR;
      } else if (std::rename(Part.c_str(), Path.c_str()) == 0) {
        Written_.push_back(Path);
        return true;
      }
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
  if (!Staging()) return RemoveStaleNow(First);
  // A folder under a mode file's name cannot be removed: it would stop the move into place.
  for (const int Index : ModeIndicesFrom(Layout_.Folder(), First)) {
    const std::string Path = Layout_.ModeFile(Index);
    if (IsFolder(Path)) {
      std::cerr << "Cannot remove " << Path << ": the equalizer would take it for a mode of this "
                << "decomposition. Remove it by hand." << std::endl;
      return false;
    }
  }
  StaleFrom_ = First;
  return true;
}

bool OutputFiles::RemoveStaleNow(int First) {
  // The equalizer refuses a folder with mode files beyond the residue, so mode files left by an
  // earlier run with more modes are removed after this decomposition's last file.
  for (const int Index : ModeIndicesFrom(Layout_.Folder(), First)) {
    const std::string Path = Layout_.ModeFile(Index);
    std::cout << "Removing " << Path << ", left by an earlier run" << std::endl;
    if (std::remove(Path.c_str()) != 0) {
      std::cerr << "Cannot remove " << Path << ": the equalizer would take it for a mode of this "
                << "decomposition. Remove it by hand." << std::endl;
      return false;
    }
  }
  return true;
}

bool OutputFiles::PutInPlace() {
  // The earlier record goes first: until the new one is in place, the folder says that it does
  // not hold a complete decomposition.
  const std::string Record = Layout_.RecordFile();
  const std::pair<std::string, const char*> Earlier[] = {
      {Record, "the record"}, {Layout_.MetadataFile(), "the photo's metadata"}};
  for (const auto& [Path, What] : Earlier)
    if (RemoveRecord_ && std::remove(Path.c_str()) != 0 && errno != ENOENT) {
      std::cerr << "Cannot remove " << Path << ", " << What
                << " of an earlier run: " << std::strerror(errno) << ". Remove it by hand."
                << std::endl;
      return false;
    }
  // The staged grids and the metadata file move over the earlier ones (renames within one
  // folder: no copy, no room needed), then the stale mode files go, then the record comes last.
  const std::size_t Grids = Targets_.size();
  for (std::size_t i = 0; i < Grids; ++i) {
    if (std::rename(Written_[i].c_str(), Targets_[i].c_str()) != 0) {
      std::cerr << "Cannot put " << Targets_[i] << " in place (from " << Written_[i]
                << "): " << std::strerror(errno) << "." << std::endl;
      return false;
    }
    Written_[i] = Targets_[i];
  }
  if (StaleFrom_ >= 0 && !RemoveStaleNow(StaleFrom_)) return false;
  if (std::rename(Written_[Grids].c_str(), Record.c_str()) != 0) {
    std::cerr << "Cannot write the record " << Record << " (by way of " << Written_[Grids]
              << "): " << std::strerror(errno) << "." << std::endl;
    return false;
  }
  Written_[Grids] = Record;
  ::rmdir(Staging_.c_str());
  Staging_.clear();
  Targets_.clear();
  return true;
}

void OutputFiles::RemoveWritten() {
  std::error_code Ec;
  for (auto It = Written_.rbegin(); It != Written_.rend(); ++It) fs::remove(*It, Ec);
  Written_.clear();
  Targets_.clear();
  if (Staging()) fs::remove(Staging_, Ec);  // empty now
  Staging_.clear();
  // Deepest first; a folder that holds anything else is not empty and stays.
  for (auto It = CreatedFolders_.rbegin(); It != CreatedFolders_.rend(); ++It) fs::remove(*It, Ec);
  CreatedFolders_.clear();
}
