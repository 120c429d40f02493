// The decomposer's command line: options first, then the words (picture, modes, domain).
// Without options the words are read exactly as they always were.
#ifndef SIFRA_COMMAND_LINE_H
#define SIFRA_COMMAND_LINE_H

#include <string>
#include <vector>

#include "SifraJob.h"

struct SifraCommand {
  enum class Kind { Run, Help, Refused };
  Kind What = Kind::Run;
  JobSettings Settings;   // for Run
  bool ExitZero = false;  // --exit-zero: a completed run exits 0 instead of 255
  std::string Refusal;    // for Refused: what is wrong, naming the word
  std::string Warning;    // for Run: a mode count word read as something else ("" for none)
  std::vector<std::string> WordWarnings;  // for Run: words ignored or not taken as they look
};

// The usage text, ending with a newline.
extern const char* const SifraUsage;

// Reads argv[1..argc-1]. Options come before the picture and end at the first word that does not
// begin with a dash (a lone "-" and an empty word are words) or after "--". Long options take
// their value as the next argument or after "="; -o and -j also directly attached ("-j4").
SifraCommand ReadSifraCommandLine(int argc, const char* const* argv);

#endif  // SIFRA_COMMAND_LINE_H
