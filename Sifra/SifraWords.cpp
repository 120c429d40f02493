// The decomposer's words, read as they always were: the count and the domain with >>.
#include "SifraWords.h"

#include <sstream>

SifraWords ReadSifraWords(int argc, const char* const* argv) {
  SifraWords Words;
  if (argc < 2) return Words;
  Words.FileName = argv[1];
  if (argc < 3) return Words;
  // Read into a temporary: a failed >> stores 0, and the count must stay 1 then.
  int Count = 0;
  std::istringstream CountWord(argv[2]);
  if (!(CountWord >> Count)) return Words;
  Words.NumModes = Count;
  if (argc < 4) return Words;
  std::istringstream DomainWord(argv[3]);
  DomainWord >> Words.DomainWord;
  return Words;
}

bool IsLogDomain(const std::string& DomainWord) {
  return DomainWord != "Linear" && DomainWord != "linear";
}
