// The job's order of steps, the thread count and the record of the run.
#include "SifraJob.h"

#include <omp.h>

#include <algorithm>
#include <chrono>

#include "ImageReading.h"
#include "RunRecord.h"

namespace {

// The thread count for every parallel region of the run from here on.
int UseThreads(int Threads) {
  omp_set_num_threads(Threads > 0 ? Threads : omp_get_num_procs());
  return omp_get_max_threads();
}

JobResult Fail(OutputFiles& Output) {
  Output.RemoveWritten();
  return JobResult::Failed;
}

}  // namespace

JobResult RunJob(const JobSettings& Settings) {
  const auto Start = std::chrono::steady_clock::now();
  const int Threads = UseThreads(Settings.Threads);
  OutputFiles Output(Settings.Layout);
  if (!Output.PrepareFolder()) return Fail(Output);

  Gridel RbyL(0, 0);
  Gridel GbyL(0, 0);
  Gridel BbyL(0, 0);
  Gridel Luminance(0, 0);
  ReadImage(Settings.FileName, RbyL, GbyL, BbyL, Luminance);
  // ReadImage has said why; nothing is written and no decomposition starts on an empty grid.
  if (Luminance.NRows() == 0 || Luminance.NCols() == 0) return Fail(Output);

  const OutputLayout& Layout = Settings.Layout;
  if (!Output.RemoveEarlierRecord()) return Fail(Output);
  if (!Output.WriteGrid(RbyL, Layout.File("RbyL.bin")) ||
      !Output.WriteGrid(GbyL, Layout.File("GbyL.bin")) ||
      !Output.WriteGrid(BbyL, Layout.File("BbyL.bin")))
    return Fail(Output);
  if (!RunDecompositionStage(Luminance, Settings.NumModes, Settings.LogDomain, Settings.Progress,
                             Output))
    return Fail(Output);

  RunRecord Record;
  Record.Picture = Settings.FileName;
  Record.Width = Luminance.NCols();
  Record.Height = Luminance.NRows();
  Record.Modes = std::max(Settings.NumModes, 0);
  Record.LogDomain = Settings.LogDomain;
  Record.Threads = Threads;
  Record.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  Record.Version = SifraVersion();
  if (!Output.WriteRecord(RecordText(Record))) return Fail(Output);
  return JobResult::Completed;
}

JobResult ImageDecomp(const std::string& FileName, int NumModes, bool LogDomain) {
  JobSettings Settings;
  Settings.FileName = FileName;
  Settings.NumModes = NumModes;
  Settings.LogDomain = LogDomain;
  return RunJob(Settings);
}
