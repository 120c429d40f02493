// Which file a name stands for, so that an output that would replace one of a run's inputs, or
// another output, is caught whatever the spelling of its name (./a, a, dir/../a, a link).
#ifndef DECOMPOSITION_FILE_IDENTITY_H
#define DECOMPOSITION_FILE_IDENTITY_H

#include <sys/types.h>

#include <optional>
#include <string>

struct FileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  std::string Leaf;  // for a name not there yet: its last part, the device and inode its folder's
};

bool operator==(const FileIdentity& a, const FileIdentity& b);

// The file path names (links followed), or, when there is none, its folder and its last part;
// nullopt when not even the folder is there.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether the two names stand for the same file (false when either cannot be looked at).
bool SameFile(const std::string& a, const std::string& b);

#endif  // DECOMPOSITION_FILE_IDENTITY_H
