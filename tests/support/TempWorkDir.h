// A GoogleTest fixture that runs each test with a fresh TempFolder as the working folder, holding
// an empty "output" folder (where the programs under test write their results). After the test
// the previous working folder is current again and the temporary one is gone.
#ifndef TEST_SUPPORT_TEMP_WORK_DIR_H
#define TEST_SUPPORT_TEMP_WORK_DIR_H

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FileContents.h"
#include "TempFolder.h"

class TempWorkDir : public ::testing::Test {
 public:
  // The whole content of the file Name, byte for byte ("" when it cannot be read).
  static std::string ReadFile(const std::string& Name) { return ::ReadFile(Name); }
  static bool Exists(const std::string& Name) { return std::filesystem::exists(Name); }
  // Names of the files in ./output, sorted.
  static std::vector<std::string> OutputFiles() {
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator("output"))
      Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

 protected:
  void SetUp() override {
    Previous_ = std::filesystem::current_path();
    Folder_.emplace();
    std::filesystem::current_path(Folder_->Path());
    std::filesystem::create_directory("output");
  }
  void TearDown() override { LeaveFolder(); }

  // Back to the previous working folder, and the temporary one removed; safe to call twice. A
  // death-test child calls it before it exits, since its TearDown never runs.
  void LeaveFolder() {
    if (!Folder_) return;
    std::filesystem::current_path(Previous_);
    Folder_.reset();
  }

 private:
  std::filesystem::path Previous_;
  std::optional<TempFolder> Folder_;
};

#endif  // TEST_SUPPORT_TEMP_WORK_DIR_H
