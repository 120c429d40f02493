// Whole files read and written byte for byte in tests.
#ifndef TEST_SUPPORT_FILE_CONTENTS_H
#define TEST_SUPPORT_FILE_CONTENTS_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The whole content of the file Name ("" when it cannot be read).
inline std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// The same as bytes, for tests that take a file apart.
inline std::vector<unsigned char> ReadBytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(In), {});
}

// Writes Bytes as the whole content of the file Name.
inline void WriteBytes(const std::string& Name, const std::vector<unsigned char>& Bytes) {
  std::ofstream Out(Name, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()),
            static_cast<std::streamsize>(Bytes.size()));
}

#endif  // TEST_SUPPORT_FILE_CONTENTS_H
