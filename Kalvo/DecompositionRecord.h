// DecompositionRecord: the record a decomposition run leaves beside its grid files,
// "decomposition.txt": key = value lines (picture, width, height, modes, domain, threads,
// seconds, version, orientation, as Sifra writes them). The equalizer reads it when present to
// check the domain and to give the picture's size. Sifra writes it last, so a folder of grid files
// without one is an incomplete run or an older decomposition: it loads as before, with a notice.
#ifndef DECOMPOSITIONRECORD_H
#define DECOMPOSITIONRECORD_H

#include <map>
#include <optional>
#include <string>

struct DecompositionRecord {
  std::map<std::string, std::string> values;  // every key = value line, both sides trimmed

  // The value of key, or empty when absent.
  std::string Get(const std::string& key) const;
  // width and height as whole positive numbers; nullopt when either is absent or malformed.
  std::optional<std::pair<int, int>> Size() const;
  // The EXIF orientation Sifra applied to the picture (1 to 8); 1 when the record has none (one
  // written before Sifra applied orientations) or a value outside 1 to 8.
  int Orientation() const;
  // true when the record says domain = linear (in any letter case).
  bool LinearDomain() const;
};

// The record in folder `path`, or nullopt when the folder holds none. Lines without "=" and
// lines starting with "#" are skipped.
std::optional<DecompositionRecord> ReadDecompositionRecord(const std::string& path);

#endif
