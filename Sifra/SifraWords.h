// The decomposer's words: the picture, the number of modes and the domain, as the command line
// gives them after any options.
#ifndef SIFRA_WORDS_H
#define SIFRA_WORDS_H

#include <string>
#include <vector>

struct SifraWords {
  std::string FileName;    // the picture, taken whole from the first word (spaces kept)
  int NumModes = 1;        // the second word when it reads as an integer, 1 otherwise
  std::string DomainWord;  // read only when the count was read
  // When the count word is not a whole number in range: what is wrong and the count used.
  std::string CountWarning;
  // The words that choose nothing although they may be meant to, each named: a domain word
  // other than Linear, linear or log (LINEAR runs in the log domain), a domain word in place of
  // the count, a word after an unread count, a word after the domain word.
  std::vector<std::string> WordWarnings;
};

// Reads the words from argv[1..argc-1]: the file name whole from argv[1]; the mode count with
// >> from argv[2], kept at 1 when that fails, in which case no further word is read; then the
// domain word with >> from argv[3]. Further arguments are ignored. A count word that is not a
// whole number in range is read the same way and gets CountWarning (ModeCount.h); the words
// that are ignored, or taken otherwise than they look, get WordWarnings.
SifraWords ReadSifraWords(int argc, const char* const* argv);

// True for the log domain: every domain word except exactly "Linear" or "linear".
bool IsLogDomain(const std::string& DomainWord);

#endif  // SIFRA_WORDS_H
