// Writing and reading the record of a run.
#include "DecompositionRecord.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "DecompositionLayout.h"
#include "GridFile.h"
#include "KeyValueText.h"

namespace {

// A whole number of one to nine digits (no sign), so that it fits an int.
bool WholeNumber(const std::string& text, int& value) {
  // The digit check comes before std::stoi, which would throw on "abc" and read "12abc" as 12.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  value = std::stoi(text);
  return true;
}

// Refuses 0 as well, and writes value only on success, so a caller's default survives a bad entry.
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
  // The number must take up the whole text: for "1.5s" the parse stops at the s, r.ptr is not end,
  // and value stays as it was.
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return false;
  value = v;
  return true;
}

}  // namespace

// A missing key and a key with an empty value look the same to the caller.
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
  char residual[32];
  // A negative or NaN residual fails the comparison and is written as 0.
  std::snprintf(residual, sizeof residual, "%.3g",
                record.WorstResidual > 0 ? record.WorstResidual : 0.0);
  std::ostringstream text;
  // The picture is quoted because a line break in it would otherwise start a new line of the
  // record, which could be read as another key.
  text << "picture = " << QuotedValue(record.Picture) << '\n'
       << "width = " << record.Width << '\n'
       << "height = " << record.Height << '\n'
       << "modes = " << record.Modes << '\n'
       << "domain = " << (record.LogDomain ? "log" : "linear") << '\n'
       << "threads = " << record.Threads << '\n'
       << "seconds = " << seconds << '\n'
       << "version = " << record.Version << '\n'
       << "orientation = " << record.Orientation << '\n'
       << "solver = " << record.Solver << '\n'
       << "unconverged_systems = " << record.UnconvergedSystems << '\n'
       << "worst_residual = " << residual << '\n';
  return text.str();
}

DecompositionRecord ParseRecordText(const std::string& text) {
  DecompositionRecord record;
  // When a key is repeated, the last line wins. Lines without a sign are dropped here.
  for (const KeyValueLine& line : KeyValueLines(text))
    if (line.HasSign) record.Values[line.Key] = line.Value;
  record.Picture = UnquotedValue(record.Get("picture"));
  // Width and height count only as a pair of positive numbers (Size); each alone stays unknown.
  int width = 0, height = 0;
  if (WholePositive(record.Get("width"), width) && WholePositive(record.Get("height"), height)) {
    record.Width = width;
    record.Height = height;
  }
  // Zero is a valid count here, unlike for width or threads; HasModes tells "modes = 0" from an
  // entry that is absent or not a number.
  record.HasModes = WholeNumber(record.Get("modes"), record.Modes);
  std::string domain = record.Get("domain");
  std::transform(domain.begin(), domain.end(), domain.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Only "linear", in whatever letter case, selects the linear domain; a missing or unknown entry
  // counts as log.
  record.LogDomain = domain != "linear";
  // The result is ignored on purpose here and for the numbers below: an entry that does not parse
  // leaves the field at its default.
  WholePositive(record.Get("threads"), record.Threads);
  Decimal(record.Get("seconds"), record.Seconds);
  record.Version = record.Get("version");
  int orientation = 0;
  // Goes through a local so that a number out of range, such as 9, does not replace the default.
  if (WholePositive(record.Get("orientation"), orientation) && orientation <= 8)
    record.Orientation = orientation;
  record.Solver = record.Get("solver");
  WholeNumber(record.Get("unconverged_systems"), record.UnconvergedSystems);
  Decimal(record.Get("worst_residual"), record.WorstResidual);
  return record;
}

// Has three outcomes: the untouched lookup when the folder has no record, Unusable with a Reason
// when something is there that cannot be used, and Read with the parsed Record.
RecordLookup LookUpDecompositionRecord(const std::string& folder) {
  RecordLookup lookup;
  const std::string path = DecompositionLayout(folder).RecordFile();
  const std::string notRegular = NotRegularFileReason(path);
  if (!notRegular.empty()) {
    struct stat info;
    // NotRegularFileReason follows symbolic links, so a link to nowhere looks missing to it. lstat
    // looks at the name itself: only a name that is truly absent means "no record", while a
    // dangling link is reported as unusable.
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return lookup;
    lookup.State = RecordState::Unusable;
    lookup.Reason = notRegular;
    return lookup;
  }
  // Set before the checks, so that each early return below reports Unusable; the state becomes
  // Read only after the last check.
  lookup.State = RecordState::Unusable;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in) {
    lookup.Reason = std::strerror(errno);
    return lookup;
  }
  // The whole file is taken into memory once, so that the checks and the parser see the same
  // bytes.
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    lookup.Reason = "cannot be read";
    return lookup;
  }
  if (content.find('\0') != std::string::npos) {
    lookup.Reason = "holds NUL bytes, it is not a text file";
    return lookup;
  }
  const std::vector<KeyValueLine> lines = KeyValueLines(content);
  // ParseRecordText accepts any text and falls back to defaults, so a file with nothing but
  // comments or plain words has to be refused here.
  if (std::none_of(lines.begin(), lines.end(), [](const KeyValueLine& l) { return l.HasSign; })) {
    lookup.Reason = "holds no key = value line";
    return lookup;
  }
  lookup.State = RecordState::Read;
  lookup.Record = ParseRecordText(content);
  return lookup;
}

// Drops State and Reason, so a caller that must tell a missing record from an unusable one needs
// LookUpDecompositionRecord.
std::optional<DecompositionRecord> ReadDecompositionRecord(const std::string& folder) {
  return LookUpDecompositionRecord(folder).Record;
}
