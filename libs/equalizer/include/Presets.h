// Presets: settings files installed with the equalizer under share/kalvo/presets/ (the
// build tree has the same layout beside its bin/ folder), each a look named by its file name
// without ".kalvo" ("detail-boost"). Found from the running program's own location.
#ifndef PRESETS_H
#define PRESETS_H

#include <string>
#include <vector>

struct Preset {
  std::string name;  // "detail-boost"
  std::string file;  // the settings file
};

// The folder the presets are looked for in: <program folder>/../share/kalvo/presets.
std::string PresetFolder();
// The presets there, by name; none when the folder is missing.
std::vector<Preset> ListPresets();
// The file of the preset `name`; empty when there is none. A name with a '/' or that begins
// with '.' is never a preset.
std::string FindPreset(const std::string& name);

// What -s names: the file when one exists under that name, else the preset of that name, else
// the name as given (whose reading then fails with the file's message).
std::string SettingsFileFor(const std::string& nameOrFile);

#endif
