// Inputs that are not files to read from start to end: a FIFO, a device or a socket given where
// a picture belongs would block the image library for ever (a FIFO without a writer) or feed it
// endless bytes (a device). They are refused before the library opens them. Header only.
#ifndef INPUTFILEKIND_H
#define INPUTFILEKIND_H

#include <sys/stat.h>

#include <string>

// Why Name cannot be read as a picture file: "" for a regular file, a folder, or a name that
// is no file at all (the image library gives its own reason, or reads a built-in picture such
// as "rose:"); otherwise "it is a FIFO (named pipe), not a file" and the like. A symbolic link
// counts as what it points to.
inline std::string NotAFileReason(const std::string& Name) {
  struct stat Info;
  if (Name.empty() || ::stat(Name.c_str(), &Info) != 0) return "";
  const char* Kind = nullptr;
  if (S_ISFIFO(Info.st_mode))
    Kind = "a FIFO (named pipe)";
  else if (S_ISCHR(Info.st_mode))
    Kind = "a character device";
  else if (S_ISBLK(Info.st_mode))
    Kind = "a block device";
  else if (S_ISSOCK(Info.st_mode))
    Kind = "a socket";
  return Kind ? std::string("it is ") + Kind + ", not a file" : std::string();
}

#endif  // INPUTFILEKIND_H
