// The decomposer's job for one picture: read it, write the ratio grids, decompose the luminance,
// write the mode files and the record, in that order, and take everything back when a step fails.
#ifndef SIFRA_JOB_H
#define SIFRA_JOB_H

#include <string>

#include "DecompositionRun.h"
#include "OutputLayout.h"

enum class JobResult { Completed, Failed };

struct JobSettings {
  std::string FileName;
  int NumModes = 1;
  bool LogDomain = true;
  OutputLayout Layout;  // ./output/BinData unless the command line chose a folder
  int Threads = 0;      // 0: every hardware thread the process may use
  ProgressStyle Progress = ProgressStyle::Fraction;
  EnvelopeSolver Solver = EnvelopeSolver::Capped;
  EngineHooks Hooks;  // none: the decomposer's own process
};

// The whole job. A chosen folder is created first; the picture is read; the earlier run's
// record is removed; the three ratio grids are written, then the decomposition run's mode files,
// then the record. Failed when the folder cannot be made or written, the picture is unusable or
// a file cannot be written or removed, when the picture is a FIFO, device or socket (refused
// before anything is opened or made), and also when the mode count is above LargestModeCount
// (refused before anything is done), when the picture's decomposition would need more than the
// machine's physical memory (refused before the picture is decoded), when memory runs out, or
// when an envelope fit has no constraint: the reason has been printed, and the files this run
// wrote and the folders it made are gone again.
JobResult RunJob(const JobSettings& Settings);

// The job with the default settings (./output/BinData, every hardware thread, the fitting's
// own progress line).
JobResult ImageDecomp(const std::string& FileName, int NumModes, bool LogDomain);

#endif  // SIFRA_JOB_H
