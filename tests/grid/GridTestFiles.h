// Files for the grid tests: a private temporary folder per test (TempFolder), raw byte reading
// and writing.
#ifndef GRID_TEST_FILES_H
#define GRID_TEST_FILES_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempFolder.h"

inline std::vector<unsigned char> ReadBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(In), {});
}

inline void WriteBytes(const std::string& Path, const std::vector<unsigned char>& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

#endif  // GRID_TEST_FILES_H
