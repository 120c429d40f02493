// A fresh, empty folder of one test's own below the system's temporary folder, removed with
// everything in it when the object goes. The working folder is left as it is.
#ifndef TEST_SUPPORT_TEMP_FOLDER_H
#define TEST_SUPPORT_TEMP_FOLDER_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

class TempFolder {
 public:
  // The folder's name is Prefix followed by a random suffix chosen by mkdtemp, so folders of
  // tests that run at the same time never clash. Throws when the folder cannot be made.
  explicit TempFolder(const std::string& Prefix = CurrentTestName()) {
    std::string Pattern = (std::filesystem::temp_directory_path() / (Prefix + "-XXXXXX")).string();
    if (::mkdtemp(Pattern.data()) == nullptr)
      throw std::filesystem::filesystem_error("cannot make a temporary folder", Pattern,
                                              std::error_code(errno, std::generic_category()));
    Path_ = Pattern;
  }
  ~TempFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(Path_, Ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return Path_; }
  // The full name of the file Name inside the folder.
  std::string File(const std::string& Name) const { return (Path_ / Name).string(); }

  // "<suite>-<test>" of the running test ("test" outside one), usable as a file name.
  static std::string CurrentTestName() {
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Name =
        Info ? std::string(Info->test_suite_name()) + "-" + Info->name() : std::string("test");
    for (char& Ch : Name)
      if (Ch == '/') Ch = '_';
    return Name;
  }

 private:
  std::filesystem::path Path_;
};

#endif  // TEST_SUPPORT_TEMP_FOLDER_H
