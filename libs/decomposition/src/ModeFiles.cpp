// Finding and checking a decomposition folder's mode files.
#include "ModeFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "GridFile.h"

namespace {

// Collects a decomposition's mode files in index order and stops at the first fault. FindModeFiles
// walks up from index 0, to the record's count or the first gap, opening each file to check its
// header and length, and then scans the folder for a higher index that the walk did not reach.
// Exists counts a name as present unless the system says ENOENT, so a dangling link or a refused
// lookup surfaces as an unreadable file and not as the end of the modes.
bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// The largest index among the folder's mode file names, -1 when it holds none.
int LastModeFileIndex(const std::string& folder) {
  int last = -1;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened counts as holding no mode files.
  if (dir == nullptr) return last;
  while (const dirent* entry = ::readdir(dir)) {
    const int index = ModeFileIndex(entry->d_name);
    if (index > last) last = index;
  }
  ::closedir(dir);
  return last;
}

std::string RangeText(int last) {
  return ModeFileName(0) + (last == 0 ? std::string() : " to " + ModeFileName(last));
}

}  // namespace

int ModeFileIndex(const std::string& fileName) {
  const std::string head = "LumOut_";
  const std::string tail = ".bin";
  // The <= demands at least one character between head and tail, so "LumOut_.bin" is refused and
  // std::stoi never gets an empty text.
  if (fileName.size() <= head.size() + tail.size() || fileName.compare(0, head.size(), head) != 0 ||
      fileName.compare(fileName.size() - tail.size(), tail.size(), tail) != 0)
    return -1;
  const std::string digits =
      fileName.substr(head.size(), fileName.size() - head.size() - tail.size());
  // Nine digits fit an int. Refusing leading zeros gives each index one name, the one ModeFileName
  // writes.
  if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return -1;
  for (const char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::stoi(digits);
}

ModeFileList FindModeFiles(const DecompositionLayout& layout, std::optional<int> recordModes) {
  ModeFileList list;
  const std::string recordSays =
      recordModes ? layout.RecordFile() + " says modes = " + std::to_string(*recordModes) +
                        ", so the mode files are " + RangeText(*recordModes)
                  : std::string();
  int last = -1;  // the last mode file of the decomposition
  // The record's count is itself the last index: modes = 2 takes LumOut_0.bin to LumOut_2.bin,
  // three files.
  for (int i = 0; !recordModes || i <= *recordModes; ++i) {
    const std::string name = layout.ModeFile(i);
    if (!Exists(name)) {
      if (recordModes) {
        list.Problem = "mode file " + name + " is missing: " + recordSays;
        return list;
      }
      break;
    }
    GridFileReader reader;
    if (reader.Open(name, GridShapes::WithValues) != GridFileState::Ready) {
      list.Problem = "cannot read mode file " + name + ": " + reader.Reason();
      return list;
    }
    list.Files.push_back(name);
    last = i;
  }
  const int lastName = LastModeFileIndex(layout.Folder());
  // Without a record, files 0, 1 and 3 end the walk at 2 with last = 1; the scan finds 3, and the
  // message names 3 as stray and 2 as missing. In a folder without mode files both are -1, which
  // is no problem.
  if (lastName > last) {
    const std::string stray = layout.ModeFile(lastName);
    list.Problem = "mode file " + stray + " does not belong to the decomposition: " +
                   (recordModes ? recordSays : layout.ModeFile(last + 1) + " is missing before it");
  }
  return list;
}
