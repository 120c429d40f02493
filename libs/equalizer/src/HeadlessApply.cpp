// The headless run: option checks first (before anything is read), then loading, the window's
// recomposition and the writers.
#include "HeadlessApply.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "AtomicFile.h"
#include "DecompositionLayout.h"
#include "DecompositionLoad.h"
#include "DecompositionRecord.h"
#include "FileIdentity.h"
#include "FpTraps.h"
#include "GainRange.h"
#include "ImageExport.h"
#include "KalvoSettings.h"
#include "ModeFiles.h"
#include "Presets.h"
#include "Recompose.h"
#include "SoftClip.h"

namespace {

int WholeNumber(const std::string& option, const std::string& text) {
  int v = 0;
  const char* e = text.data() + text.size();
  const auto r = std::from_chars(text.data(), e, v);
  if (r.ec != std::errc() || r.ptr != e)
    throw std::runtime_error(option + " " + text + ": not a whole number");
  return v;
}

// The files a run reads: the settings file it starts from, and every file of the decomposition
// folder that is one of a decomposition's (the ratio grids, the record, any mode file).
std::vector<std::string> InputsOf(const HeadlessRequest& r) {
  std::vector<std::string> inputs;
  if (!r.settings.empty()) inputs.push_back(SettingsFileFor(r.settings));
  const DecompositionLayout layout(r.path);
  for (int c = 0; c < 3; ++c) inputs.push_back(layout.RatioFile(c));
  inputs.push_back(layout.RecordFile());
  std::error_code ec;
  for (std::filesystem::directory_iterator it(r.path, ec), end; !ec && it != end; it.increment(ec))
    if (ModeFileIndex(it->path().filename().string()) >= 0)
      inputs.push_back(layout.File(it->path().filename().string()));
  return inputs;
}

// Refuses, before anything is read or written, an output that is a folder, one of the run's
// inputs, or the other output, compared by device and inode whatever the spelling of the names.
void RefuseOverwrites(const HeadlessRequest& r) {
  std::vector<std::pair<std::string, std::string>> outputs;  // option, name
  if (!r.output.empty()) outputs.emplace_back("-o", r.output);
  if (!r.saveSettings.empty()) outputs.emplace_back("--save-settings", r.saveSettings);
  const std::vector<std::string> inputs = InputsOf(r);
  for (const auto& [option, name] : outputs) {
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec))
      throw std::runtime_error(option + " " + name + ": is a folder; name a file to write");
    for (const std::string& input : inputs)
      if (SameFile(name, input))
        throw std::runtime_error(option + " " + name + ": is " + input +
                                 ", which this run reads; name another file");
  }
  if (outputs.size() == 2 && SameFile(r.output, r.saveSettings))
    throw std::runtime_error("-o " + r.output + " and --save-settings " + r.saveSettings +
                             " name the same file; name two files");
}

}  // namespace

std::string WindowRunConflict(const HeadlessRequest& r) {
  if (!r.coefficients.empty()) return "-c/--coefficients needs -o or --save-settings";
  if (r.aroundMean) return "-m/--around-mean needs -o or --save-settings";
  if (!r.settings.empty()) return "-s/--settings needs -o or --save-settings";
  if (r.depth != HeadlessRequest().depth) return "--depth needs -o";
  if (r.quality != HeadlessRequest().quality) return "--quality needs -o";
  if (r.linear) return "--linear needs -o";
  if (r.softClip) return "--soft-clip needs -o or --save-settings";
  return std::string();
}

void RunHeadless(const HeadlessRequest& r, std::ostream& out) {
  // Every option is checked before the decomposition is read.
  ExportOptions eo;
  const bool picture = !r.output.empty();
  if (picture) {
    if (!FormatOfName(r.output, eo.format))
      throw std::runtime_error(r.output +
                               ": unknown picture format (the name must end in .png, .tif, "
                               ".tiff, .jpg, .jpeg or .exr)");
    eo.depth = WholeNumber("--depth", r.depth);
    eo.quality = WholeNumber("--quality", r.quality);
    eo.linear = r.linear;
    if (eo.depth != 8 && eo.depth != 16)
      throw std::runtime_error("--depth " + r.depth + ": must be 8 or 16");
    if (eo.quality < 1 || eo.quality > 100)
      throw std::runtime_error("--quality " + r.quality + ": must be 1 to 100");
    if (eo.linear && eo.format != ImageFormat::Exr && eo.format != ImageFormat::Tiff)
      throw std::runtime_error(
          "--linear: linear values are written to EXR and TIFF files only, not " + r.output);
  } else {
    const HeadlessRequest defaults;
    const std::string conflict = r.depth != defaults.depth       ? "--depth"
                                 : r.quality != defaults.quality ? "--quality"
                                 : r.linear                      ? "--linear"
                                                                 : "";
    if (!conflict.empty()) throw std::runtime_error(conflict + " needs -o");
  }
  RefuseOverwrites(r);
  const bool haveList = !r.coefficients.empty();
  const std::vector<float> listed =
      haveList ? ParseGainList(r.coefficients, "-c " + r.coefficients) : std::vector<float>();
  KalvoSettings start;
  // -s takes a settings file or the name of a preset.
  if (!r.settings.empty()) start = ReadSettingsFile(SettingsFileFor(r.settings));

  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  auto d = std::make_unique<LoadedDecomposition>(LoadDecomposition(r.path, hw));
  const std::size_t M = d->modes.size();
  const int rows = d->rows, cols = d->cols;
  // The window says this in red; a batch export must not turn it into pictures without a word.
  const RecordLookup lookup = LookUpDecompositionRecord(r.path);
  const auto& record = lookup.Record;
  if (lookup.State == RecordState::Missing && (M > 0 || cols > 0))
    std::cerr << "Kalvo: warning: no decomposition.txt in " << AbsoluteFolder(r.path)
              << ", the record of a completed Sifra run: the decomposition may be incomplete (a "
                 "run that failed or was killed) or made by an earlier version of Sifra\n";
  if (lookup.State == RecordState::Unusable)
    std::cerr << "Kalvo: warning: " << AbsoluteFolder(r.path) << "/decomposition.txt "
              << lookup.Reason
              << ", so it is not the record of a completed Sifra run: the decomposition may be "
                 "incomplete (a run that failed or was killed) or made by an earlier version of "
                 "Sifra\n";
  if (record && record->LinearDomain())
    std::cerr << "Kalvo: warning: " << AbsoluteFolder(r.path)
              << "/decomposition.txt says domain = linear, but the equalizer recomposes the modes "
                 "as log luminance: the picture made is not the decomposed one\n";

  KalvoSettings use;
  use.gains.assign(M, 1.0f);
  if (!r.settings.empty()) {
    std::string note;
    use.gains = FitGains(start, M, note);
    if (!note.empty()) out << r.settings << ": " << note << "\n";
    use.aroundMean = start.aroundMean;
    use.show = start.show;
    use.softClip = start.softClip;
  }
  if (haveList) {
    if (listed.size() > M)
      throw std::runtime_error("-c " + r.coefficients + ": " + std::to_string(listed.size()) +
                               " gains for a decomposition of " + std::to_string(M) + " modes");
    use.gains.assign(M, 1.0f);
    std::copy(listed.begin(), listed.end(), use.gains.begin());
  }
  // Within the sliders' range no recomposition of an accepted decomposition can overflow; the
  // gains a window could not be given are refused as its sliders refuse them.
  for (std::size_t k = 0; k < M; ++k)
    if (!GainInRange(use.gains[k]))
      throw std::runtime_error(
          (haveList && k < listed.size() ? "-c " + r.coefficients : r.settings) + ": the gain " +
          FormatGain(use.gains[k]) + " of mode " + std::to_string(k) +
          " is outside the sliders' range, " + FormatGain(kLowestGain) + " to " +
          FormatGain(kHighestGain));
  if (r.aroundMean) use.aroundMean = true;
  if (r.softClip) use.softClip = true;
  use.decomposition = AbsoluteFolder(r.path);
  // The settings are written first into a temporary file beside their name and take it only
  // once the picture is written too, so that a failed run leaves neither.
  std::unique_ptr<TempFileBeside> settingsFile;
  if (!r.saveSettings.empty()) {
    settingsFile = std::make_unique<TempFileBeside>(r.saveSettings);
    const std::string text = FormatSettings(use);
    settingsFile->Write(text.data(), text.size());
  }

  if (picture) {
    const std::size_t n = d->Pixels();
    const unsigned threads = RecomposeThreads(n);
    std::unique_ptr<float[]> pix(new float[4 * n]);
    {
      const ScopedFpTraps traps(ScopedFpTraps::Equalizer);
      // Linear values are the same recomposition without the 1/2.2 step: x^(1/1) is x exactly.
      Recompose(d->Input(), use.gains, use.aroundMean, ExportsLinearValues(eo) ? 1.0f : 2.2f,
                use.show, pix.get(), threads);
      if (use.softClip) SoftClipPixels(n, pix.get());
    }
    d.reset();  // the grids are not needed any more; the encoder needs the memory
    std::string warning;
    eo.metadata = ReadFolderMetadata(r.path, warning);
    if (!warning.empty()) std::cerr << "Kalvo: warning: " << warning << "\n";
    const ClipCounts c = ExportImage(r.output, cols, rows, std::move(pix), eo, threads);
    out << "Wrote " << r.output << ": " << cols << " x " << rows << ", " << FormatName(eo.format)
        << ", ";
    if (eo.format == ImageFormat::Exr) {
      out << "half-float";
    } else {
      out << (eo.format == ImageFormat::Jpeg ? 8 : eo.depth) << " bits per channel";
    }
    out << ", "
        << (ExportsLinearValues(eo) ? "linear values (gamma 1)" : "gamma-encoded (gamma 1/2.2)")
        << "\n";
    if (eo.format == ImageFormat::Exr) {
      out << "Pixels beyond [0, 1], stored as they are: " << c.white << " above 1, " << c.black
          << " below 0\n";
    } else {
      out << "Clipped pixels: " << c.white << " at white, " << c.black << " at black\n";
    }
  }
  if (settingsFile) {
    settingsFile->Commit();
    out << "Wrote " << r.saveSettings << "\n";
  }
  out.flush();
}
