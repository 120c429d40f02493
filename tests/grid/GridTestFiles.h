// Files for the grid tests: a private temporary folder per test, raw byte reading and writing.
#ifndef GRID_TEST_FILES_H
#define GRID_TEST_FILES_H

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Name = std::string("gridel-") + (Info ? Info->name() : "test") + "-" +
                       std::to_string(::getpid());
    for (char& ch : Name)
      if (ch == '/') ch = '_';
    _Path = std::filesystem::temp_directory_path() / Name;
    std::filesystem::remove_all(_Path);
    std::filesystem::create_directories(_Path);
  }
  ~TempFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(_Path, Ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& Name) const { return (_Path / Name).string(); }
  const std::filesystem::path& Path() const { return _Path; }

 private:
  std::filesystem::path _Path;
};

inline std::vector<unsigned char> ReadBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(In), {});
}

inline void WriteBytes(const std::string& Path, const std::vector<unsigned char>& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

#endif  // GRID_TEST_FILES_H
