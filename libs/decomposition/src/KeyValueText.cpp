// Splitting key = value text into its lines.
#include "KeyValueText.h"

#include <sstream>

std::string TrimSpaces(const std::string& text) {
  const auto b = text.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  const auto e = text.find_last_not_of(" \t\r");
  return text.substr(b, e - b + 1);
}

std::vector<KeyValueLine> KeyValueLines(const std::string& text) {
  std::vector<KeyValueLine> lines;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string t = TrimSpaces(line);
    if (t.empty() || t[0] == '#') continue;
    KeyValueLine l;
    l.Number = number;
    const auto eq = t.find('=');
    l.HasSign = eq != std::string::npos;
    l.Key = l.HasSign ? TrimSpaces(t.substr(0, eq)) : t;
    if (l.HasSign) l.Value = TrimSpaces(t.substr(eq + 1));
    lines.push_back(std::move(l));
  }
  return lines;
}
