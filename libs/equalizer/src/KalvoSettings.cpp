// Settings files: text layout, parsing with line-numbered messages, and whole-or-nothing writes.
#include "KalvoSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "AtomicFile.h"
#include "KeyValueText.h"

namespace {

// Turns equalizer settings into key = value text and back, and fits a file's gains to a
// decomposition's mode count. FormatSettings and ParseSettings are a pair: both tie the show value
// to a position in kShowNames, so reordering the names changes what existing files mean.
// ParseSettings throws at the first line it cannot accept and returns nothing partial.
// ReadSettingsFile and WriteSettingsFile add the file access, while FitGains answers a differing
// mode count with a note instead of an error.
const char* const kShowNames[] = {"equalized", "luminance", "chrominance"};

// Empty pieces are kept: "1,,2" gives three parts and "1," gives two, so ParseGainList refuses a
// stray comma instead of skipping it.
std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = s.find(',', b);
    parts.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) return parts;
    b = e + 1;
  }
}

}  // namespace

std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  // weakly_canonical also takes a path whose last parts do not exist yet; if it reports an error,
  // the folder comes back as it was given.
  const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), ec);
  return ec ? folder : p.string();
}

std::string FormatGain(float g) {
  char buf[32];
  // to_chars writes the shortest digits that read back as the same float and ignores the locale,
  // so no decimal comma can mix with the commas between gains.
  const auto r = std::to_chars(buf, buf + sizeof buf, g);
  return std::string(buf, r.ptr);
}

bool ParseGain(const std::string& text, float& g) {
  const std::string t = TrimSpaces(text);
  if (t.empty()) return false;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  if (*b == '+') ++b;  // from_chars takes no plus sign
  float v = 0.0f;
  const auto r = std::from_chars(b, e, v);
  // The end check refuses trailing text such as "1.5x", and isfinite refuses the "inf" and "nan"
  // that from_chars accepts. g is written only after both pass.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
  g = v;
  return true;
}

std::vector<float> ParseGainList(const std::string& list, const std::string& what) {
  std::vector<float> gains;
  for (const std::string& part : SplitCommas(list)) {
    float g = 0.0f;
    if (!ParseGain(part, g))
      throw std::runtime_error(what + ": \"" + TrimSpaces(part) + "\" is not a number");
    gains.push_back(g);
  }
  return gains;
}

std::string FormatSettings(const KalvoSettings& s) {
  std::ostringstream o;
  o << "# Kalvo equalizer settings\n";
  o << "format = 1\n";
  // Repeats what the gains line implies, so ParseSettings can notice a list that lost or gained an
  // entry.
  o << "modes = " << s.gains.size() << "\n";
  o << "gains = ";
  for (std::size_t k = 0; k < s.gains.size(); ++k) o << (k ? ", " : "") << FormatGain(s.gains[k]);
  o << "\n";
  o << "around-mean = " << (s.aroundMean ? "true" : "false") << "\n";
  // A value outside 0 to 2 is written as equalized, since it would index past kShowNames.
  const int show = s.show >= 0 && s.show <= 2 ? s.show : ShowEqualized;
  o << "show = " << kShowNames[show] << "\n";
  // A folder's name may hold a newline: quoted, it cannot forge a line of its own.
  o << "decomposition = " << QuotedValue(s.decomposition) << "\n";
  if (s.softClip) o << "soft-clip = true\n";
  return o.str();
}

KalvoSettings ParseSettings(const std::string& text, const std::string& name) {
  KalvoSettings s;
  bool sawFormat = false, sawModes = false, sawGains = false;
  long modes = 0;
  int number = 0;
  // Captures number by reference, so the message names the line the loop has reached when fail is
  // called.
  const auto fail = [&](const std::string& why) {
    return std::runtime_error(name + ": line " + std::to_string(number) + ": " + why);
  };
  for (const KeyValueLine& line : KeyValueLines(text)) {
    number = line.Number;
    if (!line.HasSign) {
      if (!sawFormat) throw std::runtime_error(name + " is not a Kalvo settings file");
      throw fail("not a key = value line");
    }
    const std::string& key = line.Key;
    const std::string& value = line.Value;
    // The format line has to come before every other key, so a file of another format is refused
    // before any of its values are interpreted.
    if (!sawFormat) {
      if (key != "format") throw std::runtime_error(name + " is not a Kalvo settings file");
      if (value != "1") throw fail("format " + value + " is not one this program reads");
      sawFormat = true;
      continue;
    }
    // A second format line falls through to the unknown-key branch, while a repeat of any key
    // handled below replaces the earlier value.
    if (key == "modes") {
      const char* e = value.data() + value.size();
      const auto r = std::from_chars(value.data(), e, modes);
      // Also refuses an empty value, and a count too large for long, which from_chars reports as
      // an error.
      if (r.ec != std::errc() || r.ptr != e || modes < 0)
        throw fail("modes = " + value + " is not a count");
      sawModes = true;
    } else if (key == "gains") {
      // SplitCommas returns one empty part for an empty string, which ParseGain would refuse;
      // handling it here lets modes = 0 with an empty gains line be read back.
      s.gains = value.empty() ? std::vector<float>()
                              : ParseGainList(value, name + ": line " + std::to_string(number));
      sawGains = true;
    } else if (key == "around-mean") {
      if (value != "true" && value != "false")
        throw fail("around-mean = " + value + " is neither true nor false");
      s.aroundMean = value == "true";
    } else if (key == "show") {
      const auto* it = std::find(std::begin(kShowNames), std::end(kShowNames), value);
      if (it == std::end(kShowNames))
        throw fail("show = " + value + " is not equalized, luminance or chrominance");
      s.show = static_cast<int>(it - std::begin(kShowNames));
    } else if (key == "soft-clip") {
      if (value != "true" && value != "false")
        throw fail("soft-clip = " + value + " is neither true nor false");
      s.softClip = value == "true";
    } else if (key == "decomposition") {
      s.decomposition = UnquotedValue(value);
    } else {
      throw fail("unknown key " + key);
    }
  }
  if (!sawFormat) throw std::runtime_error(name + " is not a Kalvo settings file");
  if (!sawModes || !sawGains)
    throw std::runtime_error(name + ": no " + std::string(sawModes ? "gains" : "modes") + " line");
  // Compared after the loop because the two lines may come in either order. Negative counts were
  // refused above, so the cast keeps the value.
  if (static_cast<std::size_t>(modes) != s.gains.size())
    throw std::runtime_error(name + ": modes = " + std::to_string(modes) + " but " +
                             std::to_string(s.gains.size()) + " gains");
  return s;
}

KalvoSettings ReadSettingsFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read settings file " + name);
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets the fail state on text, not on in, so it passes here and ParseSettings
  // refuses it.
  if (in.bad()) throw std::runtime_error("cannot read settings file " + name);
  return ParseSettings(text.str(), name);
}

void WriteSettingsFile(const std::string& name, const KalvoSettings& s) {
  // The whole text exists before the file is touched, so a failure while formatting leaves the old
  // file alone.
  const std::string text = FormatSettings(s);
  WriteFileWhole(name, text.data(), text.size());
}

std::vector<float> FitGains(const KalvoSettings& s, std::size_t modes, std::string& note) {
  // Modes beyond the given gains keep 1, and gains beyond the modes are left out by the copy.
  std::vector<float> g(modes, 1.0f);
  std::copy_n(s.gains.begin(), std::min(modes, s.gains.size()), g.begin());
  note.clear();
  const std::size_t given = s.gains.size();
  if (given == modes) return g;
  // The unmatched modes, counted from 0: 3 gains for 5 modes give first 3 and last 4, "modes 3 to
  // 4 keep gain 1"; 5 gains for 4 modes give 4 and 4, the singular wording.
  const std::size_t first = std::min(given, modes), last = std::max(given, modes) - 1;
  const std::string which = first == last
                                ? "mode " + std::to_string(first)
                                : "modes " + std::to_string(first) + " to " + std::to_string(last);
  note = "the settings are for " + std::to_string(given) + " modes, the decomposition has " +
         std::to_string(modes) + ": " +
         (given > modes ? (first == last ? "the gain of " + which + " is not used"
                                         : "the gains of " + which + " are not used")
                        : which + (first == last ? " keeps gain 1" : " keep gain 1"));
  return g;
}
