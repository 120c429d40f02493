// Runs a program as a child process in a given working folder and collects what it returns and
// prints. The arguments go to the program as they are (no shell), so blanks and quotes stay.
#ifndef TEST_SUPPORT_RUN_PROGRAM_H
#define TEST_SUPPORT_RUN_PROGRAM_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileContents.h"
#include "TempFolder.h"

struct RunResult {
  int Status = -1;  // exit status, or -1 when the program did not exit normally
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs Program (a path; it is also the program's argv[0]) with Args in the working folder Dir.
// The two streams are collected in a folder of their own, so Dir holds only what the program
// writes. Status 120 or 121 means the child could not be set up or the program not started.
inline RunResult RunIn(const std::filesystem::path& Dir, const std::string& Program,
                       const std::vector<std::string>& Args) {
  const TempFolder Streams(TempFolder::CurrentTestName() + "-streams");
  const std::string OutFile = Streams.File("stdout");
  const std::string ErrFile = Streams.File("stderr");
  std::vector<std::string> Words = {Program};
  Words.insert(Words.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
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
  R.Out = ReadFile(OutFile);
  R.Err = ReadFile(ErrFile);
  return R;
}

#endif  // TEST_SUPPORT_RUN_PROGRAM_H
