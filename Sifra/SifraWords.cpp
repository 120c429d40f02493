// The decomposer's words, read as they always were: the count and the domain with >>.
#include "SifraWords.h"

#include <cctype>
#include <sstream>

#include "ModeCount.h"

namespace {

// Reads picture, mode count and domain by position, and collects a warning for words that are
// ignored or taken otherwise than they look. Each step depends on the one before: without a
// readable count the domain word is not read, and the defaults stand. Nothing is refused or
// printed here; the caller gets values and warnings together.
std::string Lower(const std::string& Word) {
  std::string L = Word;
  // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast.
  for (char& C : L) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return L;
}

std::string Quoted(const std::string& Word) { return "\"" + Word + "\""; }

// After the words that were read: every further word is named as ignored.
void WarnIgnored(int argc, const char* const* argv, int First, const std::string& Why,
                 std::vector<std::string>& Warnings) {
  for (int k = First; k < argc; ++k)
    Warnings.push_back("the word " + Quoted(argv[k]) + " is ignored: " + Why);
}

}  // namespace

SifraWords ReadSifraWords(int argc, const char* const* argv) {
  SifraWords Words;
  if (argc < 2) return Words;
  Words.FileName = argv[1];
  if (argc < 3) return Words;
  // Read into a temporary: a failed >> stores 0, and the count must stay 1 then.
  int Count = 0;
  std::istringstream CountWord(argv[2]);
  // >> stops at the first character that does not fit, so "3x" and "3.7" both read as 3; a number
  // too large for an int fails.
  const bool Read = static_cast<bool>(CountWord >> Count);
  if (Read) Words.NumModes = Count;
  Words.CountWarning = ModeCountWarning(argv[2], Words.NumModes);
  if (!Read) {
    std::string CountAsDomain;
    std::istringstream(argv[2]) >> CountAsDomain;
    if (Lower(CountAsDomain) == "linear")
      Words.WordWarnings.push_back("the word " + Quoted(argv[2]) +
                                   " stands where the mode count belongs, so it does not choose "
                                   "the domain: the log domain is used (the domain word comes "
                                   "after the count)");
    WarnIgnored(argc, argv, 3, "no word after a mode count that is not a number is read",
                Words.WordWarnings);
    // DomainWord is still empty here, which IsLogDomain takes as the log domain.
    return Words;
  }
  if (argc < 4) return Words;
  std::istringstream DomainWord(argv[3]);
  DomainWord >> Words.DomainWord;
  std::string Rest;
  // Succeeds when the one argument holds a second word, as a quoted "linear x" does.
  if (DomainWord >> Rest)
    Words.WordWarnings.push_back("the domain word " + Quoted(argv[3]) + " is read as " +
                                 Quoted(Words.DomainWord) + "; the rest of it is ignored");
  // "LINEAR" gets this warning, since IsLogDomain matches case exactly; "log" and "LOG" do not.
  if (IsLogDomain(Words.DomainWord) && Lower(Words.DomainWord) != "log")
    Words.WordWarnings.push_back("the domain word " + Quoted(Words.DomainWord) +
                                 " is neither Linear nor linear: the log domain is used");
  WarnIgnored(argc, argv, 4, "nothing is read after the domain word", Words.WordWarnings);
  return Words;
}

bool IsLogDomain(const std::string& DomainWord) {
  return DomainWord != "Linear" && DomainWord != "linear";
}
