// Equalizer settings files: the gains and the choices that, with a decomposition, make one
// picture, as a small text file of "key = value" lines that the window and headless runs both
// read and write. Lines starting with # and blank lines are ignored. Keys:
//   format = 1                     always first among the keys; the file's layout version
//   modes = 6                      the number of modes the gains were made for
//   gains = 1, 0.5, 2, 1, 1, 1     one gain per mode, mode 0 first, the residue last
//   around-mean = false            scale each mode around its own mean (true or false)
//   show = equalized               equalized, luminance or chrominance (optional, equalized)
//   decomposition = /path/BinData  the folder the settings were made on (for the record)
//   soft-clip = true               roll off near black and white (optional, false; written
//                                  only when true, so files without it stay as they were)
#ifndef KALVOSETTINGS_H
#define KALVOSETTINGS_H

#include <string>
#include <vector>

#include "Recompose.h"

struct KalvoSettings {
  std::vector<float> gains;  // the number of modes is gains.size()
  bool aroundMean = false;
  int show = ShowEqualized;
  std::string decomposition;
  bool softClip = false;
};

// The file's text; gains are written in the shortest form that reads back as the same float.
std::string FormatSettings(const KalvoSettings& s);
// Parses the text of a settings file; `name` is used in the messages. Throws
// std::runtime_error naming the file, the line and the reason.
KalvoSettings ParseSettings(const std::string& text, const std::string& name);

KalvoSettings ReadSettingsFile(const std::string& name);
// Writes the file whole or not at all (a temporary file beside it, renamed over it). Throws
// std::runtime_error naming the file and the reason.
void WriteSettingsFile(const std::string& name, const KalvoSettings& s);

// The gains for a decomposition of `modes` modes: the settings' gains that fit, the rest 1.
// `note` receives a sentence saying what did not fit, or nothing when the counts agree.
std::vector<float> FitGains(const KalvoSettings& s, std::size_t modes, std::string& note);

// The folder as an absolute name without "." or ".." parts (as given when that fails), the form
// the settings record.
std::string AbsoluteFolder(const std::string& folder);

// One gain in the shortest decimal form that reads back as the same float ("1", "0.1", "-2.5").
std::string FormatGain(float g);
// A gain as the settings files and -c write it: a finite decimal number, surrounding spaces
// allowed. Locale-independent. Returns false when `text` is not one.
bool ParseGain(const std::string& text, float& g);
// A comma-separated list of gains; throws std::runtime_error naming the entry that is not a
// number (`what` introduces the message, e.g. "-c 1,x").
std::vector<float> ParseGainList(const std::string& list, const std::string& what);

#endif
