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
bool WholeNumber(const std::string& Text, int& Value) {
  if (Text.empty() || Text.size() > 9 ||
      !std::all_of(Text.begin(), Text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  Value = std::stoi(Text);
  return true;
}

bool WholePositive(const std::string& Text, int& Value) {
  int V = 0;
  if (!WholeNumber(Text, V) || V == 0) return false;
  Value = V;
  return true;
}

bool Decimal(const std::string& Text, double& Value) {
  double V = 0;
  const char* End = Text.data() + Text.size();
  const auto R = std::from_chars(Text.data(), End, V);
  if (Text.empty() || R.ec != std::errc() || R.ptr != End) return false;
  Value = V;
  return true;
}

}  // namespace

std::string DecompositionRecord::Get(const std::string& Key) const {
  const auto It = Values.find(Key);
  return It == Values.end() ? std::string() : It->second;
}

std::optional<std::pair<int, int>> DecompositionRecord::Size() const {
  if (Width <= 0 || Height <= 0) return std::nullopt;
  return std::make_pair(Width, Height);
}

std::string RecordText(const DecompositionRecord& Record) {
  char Seconds[32];
  std::snprintf(Seconds, sizeof Seconds, "%.3f", Record.Seconds);
  std::ostringstream Text;
  Text << "picture = " << Record.Picture << '\n'
       << "width = " << Record.Width << '\n'
       << "height = " << Record.Height << '\n'
       << "modes = " << Record.Modes << '\n'
       << "domain = " << (Record.LogDomain ? "log" : "linear") << '\n'
       << "threads = " << Record.Threads << '\n'
       << "seconds = " << Seconds << '\n'
       << "version = " << Record.Version << '\n';
  return Text.str();
}

DecompositionRecord ParseRecordText(const std::string& Text) {
  DecompositionRecord Record;
  for (const KeyValueLine& Line : KeyValueLines(Text))
    if (Line.HasSign) Record.Values[Line.Key] = Line.Value;
  Record.Picture = Record.Get("picture");
  // Width and height count only as a pair of positive numbers (Size); each alone stays unknown.
  int Width = 0, Height = 0;
  if (WholePositive(Record.Get("width"), Width) && WholePositive(Record.Get("height"), Height)) {
    Record.Width = Width;
    Record.Height = Height;
  }
  WholeNumber(Record.Get("modes"), Record.Modes);
  std::string Domain = Record.Get("domain");
  std::transform(Domain.begin(), Domain.end(), Domain.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Record.LogDomain = Domain != "linear";
  WholePositive(Record.Get("threads"), Record.Threads);
  Decimal(Record.Get("seconds"), Record.Seconds);
  Record.Version = Record.Get("version");
  return Record;
}

std::optional<DecompositionRecord> ReadDecompositionRecord(const std::string& Folder) {
  std::ifstream In(DecompositionLayout(Folder).RecordFile());
  if (!In) return std::nullopt;
  std::ostringstream Text;
  Text << In.rdbuf();
  return ParseRecordText(Text.str());
}
