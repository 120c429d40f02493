/*
 * Turns size text into a byte count and finds the cache folder and configuration file from the
 * environment. CacheLimit sends both the option and the file's value through ParseByteSize, so
 * they obey the same syntax. Nothing is remembered between calls: environment and file are read
 * afresh each time.
 */
#include "CacheLimit.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "KeyValueText.h"

std::optional<std::uint64_t> ParseByteSize(const std::string& text) {
  std::string t = TrimSpaces(text);
  // The B goes first so that the unit is last: "1.5TB" becomes "1.5T", then 1.5 times 1e12.
  if (!t.empty() && (t.back() == 'b' || t.back() == 'B')) t.pop_back();
  double unit = 1;
  if (!t.empty() && std::isalpha(static_cast<unsigned char>(t.back()))) {
    switch (std::toupper(static_cast<unsigned char>(t.back()))) {
      case 'K':
        unit = 1e3;
        break;
      case 'M':
        unit = 1e6;
        break;
      case 'G':
        unit = 1e9;
        break;
      case 'T':
        unit = 1e12;
        break;
      default:
        return std::nullopt;
    }
    t.pop_back();
  }
  // Stream extraction would take a sign, so "-5" and "+5" are refused here.
  if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.'))
    return std::nullopt;
  std::istringstream in(t);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  // The number must use up the text: "12MM" leaves "12M" and "5 G" leaves "5 ", both refused.
  if (!in || in.peek() != EOF || !std::isfinite(value)) return std::nullopt;
  const double bytes = value * unit;
  // Stays below 2^64 (about 1.845e19), beyond which the cast is undefined.
  if (bytes < 0 || bytes > 1.8e19) return std::nullopt;
  return static_cast<std::uint64_t>(bytes);
}

namespace {

std::string FolderFromEnvironment(const char* variable, const char* fallbackUnderHome) {
  const char* xdg = std::getenv(variable);
  // A relative or empty value counts as unset.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/kalvo";
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : ".") + "/" + fallbackUnderHome + "/kalvo";
}

}  // namespace

std::string DefaultCacheFolder() { return FolderFromEnvironment("XDG_CACHE_HOME", ".cache"); }

std::string ConfigurationFile() {
  return FolderFromEnvironment("XDG_CONFIG_HOME", ".config") + "/kalvo.conf";
}

std::uint64_t CacheLimit(const std::string& option, const std::string& configurationFile) {
  if (!option.empty()) {
    const auto limit = ParseByteSize(option);
    if (!limit)
      throw std::runtime_error("--cache-limit " + option +
                               ": not a size (a byte count, or a number with K, M, G or T)");
    return *limit;
  }
  std::ifstream in(configurationFile, std::ios::binary);
  if (!in) return kDefaultCacheLimit;
  std::ostringstream text;
  text << in.rdbuf();
  std::uint64_t limit = kDefaultCacheLimit;
  for (const KeyValueLine& line : KeyValueLines(text.str())) {
    if (!line.HasSign || line.Key != "cache-limit") continue;
    const auto read = ParseByteSize(line.Value);
    if (!read)
      throw std::runtime_error(configurationFile + ", line " + std::to_string(line.Number) +
                               ": cache-limit " + line.Value + " is not a size");
    // No break: the last cache-limit line wins, yet an unreadable earlier one still throws.
    limit = *read;
  }
  return limit;
}
