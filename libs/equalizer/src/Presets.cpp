// Presets: the folder beside the program's bin/ folder, read with std::filesystem.
#include "Presets.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Finds .kalvo files in share/kalvo/presets beside the running program's own folder, so that a
// preset's name can be given in place of a settings file. SettingsFileFor asks FindPreset, which
// searches ListPresets, which starts from PresetFolder; a step that finds nothing passes on an
// empty result.
std::string PresetFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::string();
  return (self.parent_path().parent_path() / "share" / "kalvo" / "presets").string();
}

std::vector<Preset> ListPresets() {
  std::vector<Preset> found;
  std::error_code ec;
  const std::string folder = PresetFolder();
  if (folder.empty()) return found;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".kalvo" || !it->is_regular_file(ec)) continue;
    found.push_back(Preset{p.stem().string(), p.string()});
  }
  std::sort(found.begin(), found.end(),
            [](const Preset& a, const Preset& b) { return a.name < b.name; });
  return found;
}

std::string FindPreset(const std::string& name) {
  // A slash or a leading dot marks a path, so such input never matches a preset.
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return std::string();
  for (const Preset& p : ListPresets())
    if (p.name == name) return p.file;
  return std::string();
}

std::string SettingsFileFor(const std::string& nameOrFile) {
  std::error_code ec;
  // An existing file wins over a preset of the same name.
  if (fs::exists(nameOrFile, ec)) return nameOrFile;
  const std::string preset = FindPreset(nameOrFile);
  return preset.empty() ? nameOrFile : preset;
}
