// Device and inode of a name, or of its folder for a name not there yet.
#include "FileIdentity.h"

#include <sys/stat.h>

#include <filesystem>

bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.Device == b.Device && a.Inode == b.Inode && a.Leaf == b.Leaf;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return FileIdentity{info.st_dev, info.st_ino, ""};
  const std::filesystem::path p(path);
  std::string folder = p.parent_path().string();
  if (folder.empty()) folder = ".";
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, p.filename().string()};
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto ia = IdentityOf(a);
  const auto ib = IdentityOf(b);
  return ia && ib && *ia == *ib;
}
