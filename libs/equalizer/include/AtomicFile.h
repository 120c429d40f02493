// Files written whole or not at all: the content goes to a temporary file in the same folder,
// which is renamed over the target only once it is complete, so a failed or interrupted write
// leaves no partial file under the target's name.
#ifndef ATOMICFILE_H
#define ATOMICFILE_H

#include <cstddef>
#include <string>

// A temporary file beside `target` (".<name>.XXXXXX" in the target's folder), created empty.
// Commit() renames it to the target; otherwise the destructor removes it. Throws
// std::runtime_error("cannot write <target>: <reason>") when the folder cannot take the file.
class TempFileBeside {
 public:
  explicit TempFileBeside(const std::string& target);
  ~TempFileBeside();
  TempFileBeside(const TempFileBeside&) = delete;
  TempFileBeside& operator=(const TempFileBeside&) = delete;

  const std::string& Name() const { return _temp; }
  int Descriptor() const { return _fd; }
  // Appends `size` bytes; throws as the constructor does.
  void Write(const void* data, std::size_t size);
  // Closes the descriptor (a writer that opens the file by name may do this first); false, with
  // errno set, when closing reports an error of the writes before it.
  bool Close();
  // The temporary file becomes the target, with the permissions a newly created file gets.
  // Throws when closing or renaming fails.
  void Commit();

 private:
  std::string _target;
  std::string _temp;
  int _fd = -1;
  bool _committed = false;
};

// Writes `size` bytes to `target` whole or not at all; throws as TempFileBeside does.
void WriteFileWhole(const std::string& target, const void* data, std::size_t size);

#endif
