// Helpers for the decomposer's tests: private working folders, tiny pictures, program runs.
#ifndef SIFRA_TEST_SUPPORT_H
#define SIFRA_TEST_SUPPORT_H

#include <Magick++.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempFolder.h"

// A fresh working folder for one test (a TempFolder), removed at the end, with the decomposer's
// result folder output/BinData on demand.
class WorkFolder : public TempFolder {
 public:
  void MakeOutputFolder() const { std::filesystem::create_directories(Path() / "output/BinData"); }
  std::string BinData(const std::string& Name) const {
    return (Path() / "output/BinData" / Name).string();
  }
};

// Makes a 2 x 2 picture with the ImageMagick command line: black at (row 0, column 0), white at
// (0, 1), pure red at (1, 0), pure blue at (1, 1). Returns false when convert failed.
inline bool WriteFourColourPicture(const std::string& Path) {
  const std::string Command =
      "convert -size 2x2 xc:black -fill white -draw 'point 1,0' -fill red -draw 'point 0,1' "
      "-fill blue -draw 'point 1,1' '" +
      Path + "'";
  return std::system(Command.c_str()) == 0;
}

// The luminance and ratios the decomposer forms for linear channels R, G, B (in this order).
struct PixelValues {
  double L, RbyL, GbyL, BbyL;
};
inline PixelValues ExpectedValues(double R, double G, double B) {
  const double L = 0.3 * R + 0.7 * G + 0.01 * B + 0.01;
  return {L, R / L, G / L, B / L};
}

inline std::string ReadText(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

struct RunResult {
  int Status = -1;  // exit status, or -1 when the program did not exit normally
  std::string Out;
  std::string Err;
};

// Runs Program with Args in the working folder Dir, collecting standard output and error.
inline RunResult RunIn(const std::filesystem::path& Dir, const std::string& Program,
                       const std::vector<std::string>& Args) {
  const std::string OutFile = (Dir / "run.stdout").string();
  const std::string ErrFile = (Dir / "run.stderr").string();
  std::vector<char*> Argv;
  std::vector<std::string> Words = {Program};
  Words.insert(Words.end(), Args.begin(), Args.end());
  for (std::string& W : Words) Argv.push_back(W.data());
  Argv.push_back(nullptr);
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    const int Out = ::open(OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int Err = ::open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Out < 0 || Err < 0 || ::chdir(Dir.c_str()) != 0) ::_exit(120);
    ::dup2(Out, 1);
    ::dup2(Err, 2);
    ::execv(Program.c_str(), Argv.data());
    ::_exit(121);
  }
  RunResult R;
  int WaitStatus = 0;
  if (Pid > 0 && ::waitpid(Pid, &WaitStatus, 0) == Pid && WIFEXITED(WaitStatus))
    R.Status = WEXITSTATUS(WaitStatus);
  R.Out = ReadText(OutFile);
  R.Err = ReadText(ErrFile);
  std::filesystem::remove(OutFile);
  std::filesystem::remove(ErrFile);
  return R;
}

#endif  // SIFRA_TEST_SUPPORT_H
