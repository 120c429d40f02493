// The job's order of steps, the thread count and the record of the run.
#include "SifraJob.h"

#include <Magick++.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>

#include "ExitCleanup.h"
#include "FitErrors.h"
#include "ImageReading.h"
#include "InputFileKind.h"
#include "MemoryNeeds.h"
#include "ModeCount.h"
#include "PhotoMetadata.h"
#include "PictureChecks.h"
#include "RunRecord.h"
#include "ThreadStart.h"

namespace {

// The threads of the run: those asked for, or one per processor the process may run on.
ThreadCount JobThreads(int requested) {
  return ThreadCount(requested > 0 ? requested : omp_get_num_procs());
}

JobResult Fail(OutputFiles& Output) {
  Output.RemoveWritten();
  return JobResult::Failed;
}

std::string ModesText(int NumModes) {
  const int Modes = std::max(NumModes, 0);
  return std::to_string(Modes) + (Modes == 1 ? " mode" : " modes");
}

// The picture's size and what its decomposition needs, for the messages about memory.
std::string SizeAndNeed(int Width, int Height, int NumModes) {
  return "the picture is " + std::to_string(Width) + " x " + std::to_string(Height) +
         " pixels and its decomposition into " + ModesText(NumModes) + " needs about " +
         ByteText(DecompositionBytes(Width, Height, NumModes)) + " of memory";
}

// The photo's metadata as the bytes of the folder's metadata file. Metadata that cannot be read
// does not stop the decomposition: it is said, and the file then holds no field.
std::string PhotoMetadataBytes(const std::string& fileName) {
  PhotoMetadata metadata;
  try {
    metadata = ReadPhotoMetadata(fileName);
  } catch (const std::runtime_error& e) {
    std::cerr << "Warning: " << e.what() << "; the decomposition keeps none of it." << std::endl;
  }
  return MetadataFileBytes(metadata);
}

// The job's steps; Width and Height are set as soon as the picture's size is known.
JobResult RunSteps(const JobSettings& Settings, ThreadCount Threads, OutputFiles& Output,
                   int& Width, int& Height) {
  const auto Start = std::chrono::steady_clock::now();
  // A FIFO would block the image library for ever, a device feed it without end.
  const std::string NotAFile = NotAFileReason(Settings.FileName);
  if (!NotAFile.empty()) {
    ReportPictureLoadError(Settings.FileName, NotAFile);
    return Fail(Output);
  }
  if (!Output.PrepareFolder()) return Fail(Output);
  if (!Output.PictureIsNoOutput(Settings.FileName)) return Fail(Output);
  // The image library would call a folder an improper image header.
  std::error_code NotFound;
  if (std::filesystem::is_directory(Settings.FileName, NotFound)) {
    ReportPictureLoadError(Settings.FileName, "it is a folder, not a picture");
    return Fail(Output);
  }

  // A picture whose decomposition cannot fit is refused before it is even decoded.
  if (PingPicture(Settings.FileName, Width, Height)) {
    const double Need = DecompositionBytes(Width, Height, Settings.NumModes);
    const double Have = PhysicalMemoryBytes();
    if (Have > 0 && Need > Have) {
      std::cerr << "Cannot decompose \"" << Settings.FileName
                << "\": " << SizeAndNeed(Width, Height, Settings.NumModes) << ", more than the "
                << ByteText(Have) << " this machine has." << std::endl;
      return Fail(Output);
    }
  }

  Gridel RbyL(0, 0);
  Gridel GbyL(0, 0);
  Gridel BbyL(0, 0);
  Gridel Luminance(0, 0);
  int Orientation = 1;
  ReadImage(Settings.FileName, RbyL, GbyL, BbyL, Luminance, Orientation, Threads);
  // ReadImage has said why; nothing is written and no decomposition starts on an empty grid.
  if (Luminance.NRows() == 0 || Luminance.NCols() == 0) return Fail(Output);
  Width = Luminance.NCols();
  Height = Luminance.NRows();
  const std::string Metadata = PhotoMetadataBytes(Settings.FileName);

  const OutputLayout& Layout = Settings.Layout;
  if (!Output.RemoveEarlierRecord()) return Fail(Output);
  if (!Output.WriteGrid(RbyL, Layout.RatioFile(0)) ||
      !Output.WriteGrid(GbyL, Layout.RatioFile(1)) || !Output.WriteGrid(BbyL, Layout.RatioFile(2)))
    return Fail(Output);
  // Written: their memory goes to the decomposition.
  RbyL = Gridel(0, 0);
  GbyL = Gridel(0, 0);
  BbyL = Gridel(0, 0);
  SolveSummary Solves;
  if (!RunDecompositionStage(Luminance, Settings.NumModes, Settings.LogDomain, Settings.Progress,
                             Threads, Output, Settings.Solver, &Solves, Settings.Hooks))
    return Fail(Output);

  if (!Output.WriteMetadata(Metadata)) return Fail(Output);

  RunRecord Record;
  Record.Picture = Settings.FileName;
  Record.Width = Width;
  Record.Height = Height;
  Record.Modes = std::max(Settings.NumModes, 0);
  Record.LogDomain = Settings.LogDomain;
  Record.Threads = Threads.Value();
  Record.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  Record.Version = SifraVersion();
  Record.Orientation = Orientation;
  Record.Solver = Settings.Solver == EnvelopeSolver::Converged ? "converged" : "capped";
  Record.UnconvergedSystems = Solves.AboveTolerance;
  Record.WorstResidual = Solves.WorstResidual;
  if (!Output.WriteRecord(RecordText(Record))) return Fail(Output);
  return JobResult::Completed;
}

}  // namespace

JobResult RunJob(const JobSettings& Settings) {
  // Before any work: the window of a mode above the largest count does not fit in an int.
  const std::string Refusal = ModeCountRefusal(Settings.NumModes);
  if (!Refusal.empty()) {
    std::cerr << "Sifra: " << Refusal << "." << std::endl;
    return JobResult::Failed;
  }
  const ThreadCount Threads = JobThreads(Settings.Threads);
  // The image library's own loops, in reading the picture, keep to the count as well.
  Magick::ResourceLimits::thread(static_cast<MagickCore::MagickSizeType>(Threads.Value()));
  // Before anything is made: the runtime would end the process at its first parallel region.
  const std::string NoTeam = ThreadStartRefusal(Threads.Value(), TryStartThreads(Threads.Value()));
  if (!NoTeam.empty()) {
    std::cerr << "Sifra: " << NoTeam << "." << std::endl;
    return JobResult::Failed;
  }
  OutputFiles Output(Settings.Layout);
  // The sparse library ends the process itself on a fatal report.
  const CleanupOnExit ExitGuard(Output);
  int Width = 0, Height = 0;
  try {
    return RunSteps(Settings, Threads, Output, Width, Height);
  } catch (const std::bad_alloc&) {
    std::cout << std::endl;
    std::cerr << "Cannot decompose \"" << Settings.FileName << "\": not enough memory";
    if (Width > 0 && Height > 0) std::cerr << "; " << SizeAndNeed(Width, Height, Settings.NumModes);
    std::cerr << "." << std::endl;
  } catch (const ModeNotConverged& E) {
    std::cout << std::endl;
    std::cerr << "Cannot decompose \"" << Settings.FileName << "\": " << E.what() << "."
              << std::endl;
  } catch (const ModeWithoutConstraint& E) {
    std::cerr << "Cannot decompose \"" << Settings.FileName << "\": " << E.what() << "."
              << std::endl;
  } catch (const std::exception& E) {
    // Whatever else a library throws ends the run the same way: said, and nothing kept.
    std::cerr << "Cannot decompose \"" << Settings.FileName << "\": " << E.what() << std::endl;
  }
  return Fail(Output);
}

JobResult ImageDecomp(const std::string& FileName, int NumModes, bool LogDomain) {
  JobSettings Settings;
  Settings.FileName = FileName;
  Settings.NumModes = NumModes;
  Settings.LogDomain = LogDomain;
  return RunJob(Settings);
}
