// Splitting key = value text into its lines.
#include "KeyValueText.h"

#include <sstream>

std::string TrimSpaces(const std::string& Text) {
  const auto B = Text.find_first_not_of(" \t\r");
  if (B == std::string::npos) return std::string();
  const auto E = Text.find_last_not_of(" \t\r");
  return Text.substr(B, E - B + 1);
}

std::vector<KeyValueLine> KeyValueLines(const std::string& Text) {
  std::vector<KeyValueLine> Lines;
  std::istringstream In(Text);
  std::string Line;
  for (int Number = 1; std::getline(In, Line); ++Number) {
    const std::string T = TrimSpaces(Line);
    if (T.empty() || T[0] == '#') continue;
    KeyValueLine L;
    L.Number = Number;
    const auto Eq = T.find('=');
    L.HasSign = Eq != std::string::npos;
    L.Key = L.HasSign ? TrimSpaces(T.substr(0, Eq)) : T;
    if (L.HasSign) L.Value = TrimSpaces(T.substr(Eq + 1));
    Lines.push_back(std::move(L));
  }
  return Lines;
}
