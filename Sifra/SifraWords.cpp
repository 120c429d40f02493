// The decomposer's words, read as they always were: the count and the domain with >>.
#include "SifraWords.h"

#include <sstream>

#include "ModeCount.h"

SifraWords ReadSifraWords(int argc, const char* const* argv) {
  SifraWords Words;
  if (argc < 2) return Words;
  Words.FileName = argv[1];
  if (argc < 3) return Words;
  // Read into a temporary: a failed >> stores 0, and the count must stay 1 then.
  int Count = 0;
  std::istringstream CountWord(argv[2]);
  const bool Read = static_cast<bool>(CountWord >> Count);
  if (Read) Words.NumModes = Count;
  Words.CountWarning = ModeCountWarning(argv[2], Words.NumModes);
  if (!Read) return Words;
  if (argc < 4) return Words;
  std::istringstream DomainWord(argv[3]);
  DomainWord >> Words.DomainWord;
  return Words;
}

bool IsLogDomain(const std::string& DomainWord) {
  return DomainWord != "Linear" && DomainWord != "linear";
}
