// The decomposition run: the input grid (ln(0.1 + L) in the log domain), the sifting, and the
// mode files, written only once the whole decomposition has finished.
#include "DecompositionRun.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "EMDecomposer2D.h"
#include "SifraJob.h"

void RunDecompositionStage(const Gridel& Luminance, int NumModes, bool LogDomain) {
  const int Rows = Luminance.NRows();
  const int Cols = Luminance.NCols();
  Gridel Input(Rows, Cols);
  EMDecomposer2D Engine;

  if (LogDomain) {
    // The offset keeps the logarithm finite: L >= 0.01, so a black pixel gives ln 0.11.
    for (int i = 0; i < Rows; ++i)
      for (int j = 0; j < Cols; ++j) Input(i, j) = std::log(0.1 + Luminance(i, j));
    std::cout << " Decomposing in log domain " << std::endl;
    Engine.RunDecomposition(Input, NumModes);
  } else {
    Engine.RunDecomposition(Luminance, NumModes);
  }

  const int K = static_cast<int>(Engine.Modes.size());
  for (int i = 0; i < K; ++i) {
    std::cout << "Writing Mode " << i << " of  ->" << K << std::endl;
    WriteGridOrExit(Engine.Modes[i], ModeFilePath(i));
  }
  RemoveStaleModeFiles(K);
}

void RemoveStaleModeFiles(int First) {
  // The equalizer takes every mode file of the unbroken run from index 0, so mode files left by
  // an earlier run with more modes would be recomposed as if they belonged to this one. The run
  // is cut right after this decomposition's last file.
  for (int i = First;; ++i) {
    const std::string Path = ModeFilePath(i);
    struct stat Info;
    if (stat(Path.c_str(), &Info) != 0) return;
    std::cout << "Removing " << Path << ", left by an earlier run" << std::endl;
    if (std::remove(Path.c_str()) != 0) {
      std::cerr << "Cannot remove " << Path << ": the equalizer would take it for a mode of this "
                << "decomposition. Remove it by hand." << std::endl;
      std::exit(1);
    }
  }
}
