// Writing and reading the record of a run.
#include "DecompositionRecord.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "DecompositionLayout.h"
#include "KeyValueText.h"

namespace {

// A whole number of one to nine digits (no sign), so that it fits an int.
bool WholeNumber(const std::string& text, int& value) {
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  value = std::stoi(text);
  return true;
}

bool WholePositive(const std::string& text, int& value) {
  int v = 0;
  if (!WholeNumber(text, v) || v == 0) return false;
  value = v;
  return true;
}

bool Decimal(const std::string& text, double& value) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return false;
  value = v;
  return true;
}

}  // namespace

std::string DecompositionRecord::Get(const std::string& key) const {
  const auto it = Values.find(key);
  return it == Values.end() ? std::string() : it->second;
}

std::optional<std::pair<int, int>> DecompositionRecord::Size() const {
  if (Width <= 0 || Height <= 0) return std::nullopt;
  return std::make_pair(Width, Height);
}

std::string RecordText(const DecompositionRecord& record) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", record.Seconds);
  std::ostringstream text;
  text << "picture = " << record.Picture << '\n'
       << "width = " << record.Width << '\n'
       << "height = " << record.Height << '\n'
       << "modes = " << record.Modes << '\n'
       << "domain = " << (record.LogDomain ? "log" : "linear") << '\n'
       << "threads = " << record.Threads << '\n'
       << "seconds = " << seconds << '\n'
       << "version = " << record.Version << '\n'
       << "orientation = " << record.Orientation << '\n';
  return text.str();
}

DecompositionRecord ParseRecordText(const std::string& text) {
  DecompositionRecord record;
  for (const KeyValueLine& line : KeyValueLines(text))
    if (line.HasSign) record.Values[line.Key] = line.Value;
  record.Picture = record.Get("picture");
  // Width and height count only as a pair of positive numbers (Size); each alone stays unknown.
  int width = 0, height = 0;
  if (WholePositive(record.Get("width"), width) && WholePositive(record.Get("height"), height)) {
    record.Width = width;
    record.Height = height;
  }
  WholeNumber(record.Get("modes"), record.Modes);
  std::string domain = record.Get("domain");
  std::transform(domain.begin(), domain.end(), domain.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  record.LogDomain = domain != "linear";
  WholePositive(record.Get("threads"), record.Threads);
  Decimal(record.Get("seconds"), record.Seconds);
  record.Version = record.Get("version");
  int orientation = 0;
  if (WholePositive(record.Get("orientation"), orientation) && orientation <= 8)
    record.Orientation = orientation;
  return record;
}

std::optional<DecompositionRecord> ReadDecompositionRecord(const std::string& folder) {
  std::ifstream in(DecompositionLayout(folder).RecordFile());
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return ParseRecordText(text.str());
}
