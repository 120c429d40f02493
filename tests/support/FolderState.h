// What a folder holds, to compare before and after a run: every entry below it by its relative
// name, with a regular file's bytes, a symbolic link's target, or a mark for a folder or another
// kind of file.
#ifndef TEST_SUPPORT_FOLDER_STATE_H
#define TEST_SUPPORT_FOLDER_STATE_H

#include <filesystem>
#include <map>
#include <string>

#include "FileContents.h"

using FolderState = std::map<std::string, std::string>;

inline FolderState StateOf(const std::filesystem::path& Folder) {
  namespace fs = std::filesystem;
  FolderState State;
  std::error_code Ec;
  if (!fs::is_directory(Folder, Ec)) return State;
  for (const auto& E : fs::recursive_directory_iterator(Folder)) {
    const std::string Name = fs::relative(E.path(), Folder).string();
    const fs::file_status S = E.symlink_status();
    if (fs::is_symlink(S))
      State[Name] = "<link to " + fs::read_symlink(E.path()).string() + ">";
    else if (fs::is_directory(S))
      State[Name] = "<folder>";
    else if (fs::is_regular_file(S))
      State[Name] = ReadFile(E.path().string());
    else
      State[Name] = "<other>";
  }
  return State;
}

// The names in a state, for messages.
inline std::string NamesIn(const FolderState& State) {
  std::string Names;
  for (const auto& [Name, Content] : State) Names += Name + " ";
  return Names;
}

#endif  // TEST_SUPPORT_FOLDER_STATE_H
