// DecompositionRecord: a tolerant reader of the key = value record.
#include "DecompositionRecord.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

// The reverse search's base() points one past the last non-space character. For text made only of
// spaces b is the end and e the beginning, so the b < e test returns an empty string instead of
// building an inverted range.
std::string Trim(const std::string& s) {
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  auto b = std::find_if_not(s.begin(), s.end(), space);
  auto e = std::find_if_not(s.rbegin(), s.rend(), space).base();
  return b < e ? std::string(b, e) : std::string();
}

// The nine-character limit keeps std::stoi within int: 999999999 fits in 32 bits, while ten digits
// might throw. A sign, a decimal point or an inner space fails the digit test. "0" is parsed but
// refused.
bool WholePositive(const std::string& s, int& v) {
  if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), ::isdigit)) return false;
  v = std::stoi(s);
  return v > 0;
}

}  // namespace

std::string DecompositionRecord::Get(const std::string& key) const {
  const auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

std::optional<std::pair<int, int>> DecompositionRecord::Size() const {
  int w = 0, h = 0;
  if (!WholePositive(Get("width"), w) || !WholePositive(Get("height"), h)) return std::nullopt;
  return std::make_pair(w, h);
}

int DecompositionRecord::Orientation() const {
  int o = 0;
  return WholePositive(Get("orientation"), o) && o <= 8 ? o : 1;
}

bool DecompositionRecord::LinearDomain() const {
  std::string d = Get("domain");
  std::transform(d.begin(), d.end(), d.begin(), [](unsigned char c) { return std::tolower(c); });
  return d == "linear";
}

std::optional<DecompositionRecord> ReadDecompositionRecord(const std::string& path) {
  std::ifstream in(path + "/decomposition.txt");
  if (!in) return std::nullopt;
  DecompositionRecord r;
  std::string line;
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    const auto eq = t.find('=');
    if (t.empty() || t[0] == '#' || eq == std::string::npos) continue;
    // Only the first "=" splits the line, so "picture = a=b.png" stores "a=b.png" under "picture".
    // When a key is repeated, its last line wins.
    r.values[Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
  }
  return r;
}
