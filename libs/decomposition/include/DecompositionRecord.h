// The record of a completed decomposition run, decomposition.txt beside the grid files: key =
// value lines that say what was decomposed and how. The decomposer writes it last, so a folder
// of grid files without one holds an incomplete run or an older decomposition.
//
// A key this reader does not know is kept in Values and otherwise ignored; a key a record lacks
// (an older one) or gives in a form this reader does not take leaves its field at the default
// below, so new keys can be added without breaking the readers of older records.
#ifndef DECOMPOSITION_RECORD_H
#define DECOMPOSITION_RECORD_H

#include <map>
#include <optional>
#include <string>
#include <utility>

struct DecompositionRecord {
  std::string Picture;  // the picture's name as given on the decomposer's command line
  int Width = 0;        // 0: unknown
  int Height = 0;
  int Modes = 0;  // modes extracted; the residue is mode file Modes
  bool LogDomain = true;
  int Threads = 1;
  double Seconds = 0;  // wall time of the whole run
  std::string Version;
  bool HasModes = false;  // whether the record gave its mode count as a whole number
  // The EXIF orientation the decomposer applied to the picture, 1 to 8; 1 (none) for a record
  // written before it applied them, or for a value outside 1 to 8.
  int Orientation = 1;
  // How the envelope systems were solved: "capped" or "converged"; empty in older records.
  std::string Solver;
  int UnconvergedSystems = 0;  // envelope systems that ended above a relative residual of 1e-6
  double WorstResidual = -1;   // the largest relative residual a system ended at; < 0: unknown

  // Every key = value line as read, later lines replacing earlier ones; empty for a record that
  // was not read from a file.
  std::map<std::string, std::string> Values;

  // The value read for key, or empty when absent.
  std::string Get(const std::string& key) const;
  // Width and height when both were given as whole positive numbers.
  std::optional<std::pair<int, int>> Size() const;
  bool LinearDomain() const { return !LogDomain; }
};

// One line per key, in this order: picture, width, height, modes, domain (log or linear),
// threads, seconds (three decimals), version, orientation, solver, unconverged_systems,
// worst_residual (three significant digits, 0 when no system was solved); each "key = value"
// and a newline. A picture name that the key = value text could not carry as it is
// (QuotedValue) is written quoted.
std::string RecordText(const DecompositionRecord& record);

// The record in text. Lines without "=" and comments are skipped; domain is linear when its
// value is "linear" in any letter case; the counts are whole numbers of at most nine digits.
DecompositionRecord ParseRecordText(const std::string& text);

enum class RecordState {
  Read,     // a record was read
  Missing,  // the folder holds no decomposition.txt
  Unusable  // decomposition.txt is there but is no record (a folder, unreadable, not key = value
            // text)
};

struct RecordLookup {
  RecordState State = RecordState::Missing;
  std::optional<DecompositionRecord> Record;  // when Read
  std::string Reason;  // when Unusable: "is a folder", "holds no key = value line"
};

// The record in the folder named folder, saying why there is none. Only a regular file is
// opened (a FIFO would wait for a writer); a file with a NUL byte, or without a single key =
// value line, is not a record.
RecordLookup LookUpDecompositionRecord(const std::string& folder);

// The record in the folder named folder, or nullopt when the folder holds none that is usable.
std::optional<DecompositionRecord> ReadDecompositionRecord(const std::string& folder);

#endif  // DECOMPOSITION_RECORD_H
