// Splitting key = value text into its lines.
#include "KeyValueText.h"

#include <algorithm>
#include <sstream>

// Splits key = value text into trimmed, numbered lines, and turns values into a quoted one-line
// form and back. KeyValueLines leaves quotes and escapes in a value as they are, so a caller
// expecting a quoted value passes it to UnquotedValue itself. QuotedValue quotes only what line
// splitting, trimming or unquoting would change, so a value written with it reads back byte for
// byte.
std::string TrimSpaces(const std::string& text) {
  const auto b = text.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  const auto e = text.find_last_not_of(" \t\r");
  return text.substr(b, e - b + 1);
}

std::vector<KeyValueLine> KeyValueLines(const std::string& text) {
  std::vector<KeyValueLine> lines;
  // Editors on some systems begin a UTF-8 text with a byte-order mark; it is no part of a key.
  const std::string bom = "\xEF\xBB\xBF";
  std::istringstream in(text.compare(0, bom.size(), bom) == 0 ? text.substr(bom.size()) : text);
  std::string line;
  // The number also counts blank and comment lines, so it matches the line an editor shows.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string t = TrimSpaces(line);
    if (t.empty() || t[0] == '#') continue;
    KeyValueLine l;
    l.Number = number;
    // The first sign splits the line: "a = b=c" gives key "a" and value "b=c".
    const auto eq = t.find('=');
    l.HasSign = eq != std::string::npos;
    l.Key = l.HasSign ? TrimSpaces(t.substr(0, eq)) : t;
    if (l.HasSign) l.Value = TrimSpaces(t.substr(eq + 1));
    lines.push_back(std::move(l));
  }
  return lines;
}

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string QuotedValue(const std::string& value) {
  // Only a leading quote forces quoting, since UnquotedValue needs one at the front to act; say
  // "hi" stays bare.
  const bool plain =
      std::none_of(value.begin(), value.end(), [](unsigned char c) { return IsControl(c); }) &&
      TrimSpaces(value) == value && (value.empty() || value[0] != '"');
  if (plain) return value;
  static const char hex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '"') {
      quoted += '\\';
      quoted += ch;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (IsControl(c)) {
      quoted += "\\x";
      // The two hex digits are always written, as the reader requires: byte 0x1b becomes \x1b.
      quoted += hex[c >> 4];
      quoted += hex[c & 15];
    } else {
      quoted += ch;
    }
  }
  return quoted + '"';
}

std::string UnquotedValue(const std::string& value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
  std::string plain;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] != '\\' || i + 2 >= value.size()) {
      plain += value[i];
      continue;
    }
    const char e = value[++i];
    if (e == 'n')
      plain += '\n';
    else if (e == 'r')
      plain += '\r';
    else if (e == 't')
      plain += '\t';
    else if (e == 'x' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
             HexDigit(value[i + 2]) >= 0) {
      plain += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      i += 2;
    } else {
      plain += e;
    }
  }
  return plain;
}
