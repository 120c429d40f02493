// Options of the decomposer, read by hand: there are few, and the words after them keep their
// own reading (SifraWords).
#include "SifraCommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "SifraWords.h"

// Turns the argument vector into one SifraCommand: a run with its settings, a request for help, or
// a refusal with its reason. The loop takes options from the front and stores each in the result
// once it is accepted, so a repeated option keeps its last value. The first word that is not an
// option ends the loop, and the rest goes to ReadSifraWords, whose results fill in picture, mode
// count, domain and warnings. Nothing is printed here: the caller shows the texts and picks the
// exit status.
const char* const SifraUsage =
    "Usage: Sifra [options] [--] <picture> [<number of modes>] [Linear|linear]\n"
    "Decomposes the picture's luminance (by default ln(0.1 + L)) into modes and a residue,\n"
    "written as grid files with the ratio grids R/L, G/L, B/L and the record decomposition.txt.\n"
    "The number of modes defaults to 1; Linear or linear selects the linear domain.\n"
    "Options:\n"
    "  -h, --help          print this text and exit\n"
    "  -o, --output DIR    the folder for the grid files, created with its parents when\n"
    "                      missing (default ./output/BinData, which must exist)\n"
    "  -j, --threads N     threads, 1 to 1024 (default: every hardware thread)\n"
    "  --progress STYLE    lines: one line per envelope fit (mode, sift, time elapsed and\n"
    "                      left), for logs and pipes; fraction: the self-overwriting\n"
    "                      fraction (the default)\n"
    "  --solver SOLVER     capped: conjugate gradient stopped after 195 iterations (the\n"
    "                      default, today's results); converged: every envelope solved to a\n"
    "                      relative residual of 1e-9 by multigrid (no blotches on large photos)\n"
    "  --exit-zero         a completed run exits with status 0 instead of 255\n"
    "  --                  ends the options (for a picture whose name begins with a dash)\n"
    "A completed run exits with status 255, a failed one with status 1.\n";

namespace {

const int MaxThreads = 1024;

// Starts from a fresh command, so settings read before the bad word are dropped.
SifraCommand Refuse(const std::string& Why) {
  SifraCommand Command;
  Command.What = SifraCommand::Kind::Refused;
  Command.Refusal = Why;
  return Command;
}

// Digits only, 1 to MaxThreads; otherwise Why says what is wrong with Word.
bool ReadThreadCount(const std::string& Word, int& Threads, std::string& Why) {
  // strtol alone would accept leading spaces, a sign and trailing text, reading "4x" as 4. Here
  // "4x", "+4" and "-3" are refused, while "0" is left to the range check.
  const bool Digits = !Word.empty() && Word.find_first_not_of("0123456789") == std::string::npos;
  if (!Digits) {
    Why = "the thread count \"" + Word + "\" is not a whole number of at least 1";
    return false;
  }
  // strtol sets errno on overflow but does not clear it on success; a stale ERANGE would refuse a
  // good count.
  errno = 0;
  const long Value = std::strtol(Word.c_str(), nullptr, 10);
  if (Value < 1) {
    Why = "the thread count must be at least 1, not " + Word;
    return false;
  }
  // Digits too many for a long come back as LONG_MAX with ERANGE, so they pass the lower check and
  // are refused here, as 1025 is.
  if (errno == ERANGE || Value > MaxThreads) {
    Why = "the thread count must be at most " + std::to_string(MaxThreads) + ", not " + Word;
    return false;
  }
  // Value lies in 1 to MaxThreads here, so the narrowing loses nothing. Threads is left untouched
  // on a refusal.
  Threads = static_cast<int>(Value);
  return true;
}

}  // namespace

SifraCommand ReadSifraCommandLine(int argc, const char* const* argv) {
  SifraCommand Command;
  JobSettings& Settings = Command.Settings;
  bool AnyOption = false;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string Arg = argv[i];
    if (Arg == "--") {
      AnyOption = true;
      // Steps past the "--" itself, so that i stands on the picture.
      ++i;
      break;
    }
    if (Arg.size() < 2 || Arg[0] != '-') break;
    AnyOption = true;

    // The option's name and, when attached ("--threads=4", "-j4"), its value.
    std::string Name = Arg;
    std::string Attached;
    bool HasAttached = false;
    if (Arg.compare(0, 2, "--") == 0) {
      // Splits at the first equals sign, so the value may hold more of them: "--output=a=b" gives
      // the folder "a=b".
      const std::size_t Equals = Arg.find('=');
      if (Equals != std::string::npos) {
        Name = Arg.substr(0, Equals);
        Attached = Arg.substr(Equals + 1);
        HasAttached = true;
      }
    } else if (Arg.size() > 2 && (Arg[1] == 'o' || Arg[1] == 'j')) {
      // No equals sign is looked for in the short form: "-j4" gives "4", but "-j=4" gives "=4",
      // which the digit test refuses.
      Name = Arg.substr(0, 2);
      Attached = Arg.substr(2);
      HasAttached = true;
    }
    // The value of an option that takes one: attached, or the next argument.
    auto Value = [&](std::string& Into) {
      // The flag decides, not whether Attached is empty: "--output=" carries an empty value and
      // must not take the next argument instead.
      if (HasAttached) {
        Into = Attached;
        return true;
      }
      if (i + 1 >= argc) return false;
      // Moves i onto the value, so the loop's own increment then steps past it. The argument is
      // taken even when it begins with a dash.
      Into = argv[++i];
      return true;
    };

    if (Name == "-h" || Name == "--help") {
      if (HasAttached) return Refuse("option " + Name + " takes no value: " + Arg);
      // Arguments after this one are not looked at; a mistake before it has already been refused.
      Command.What = SifraCommand::Kind::Help;
      return Command;
    } else if (Name == "-o" || Name == "--output") {
      std::string Folder;
      if (!Value(Folder)) return Refuse("option " + Name + " needs a folder");
      if (Folder.empty()) return Refuse("option " + Name + " needs a folder, not an empty name");
      Settings.Layout = OutputLayout::ChosenFolder(Folder);
    } else if (Name == "-j" || Name == "--threads") {
      std::string Count, Why;
      if (!Value(Count)) return Refuse("option " + Name + " needs a thread count");
      if (!ReadThreadCount(Count, Settings.Threads, Why))
        return Refuse("option " + Name + ": " + Why);
    } else if (Name == "--progress") {
      std::string Style;
      if (!Value(Style)) return Refuse("option --progress needs a style (lines)");
      if (Style == "lines")
        Settings.Progress = ProgressStyle::Lines;
      else if (Style == "fraction")
        Settings.Progress = ProgressStyle::Fraction;
      else
        return Refuse("option --progress: unknown style \"" + Style + "\" (lines or fraction)");
    } else if (Name == "--solver") {
      std::string Solver;
      if (!Value(Solver)) return Refuse("option --solver needs a solver (capped or converged)");
      if (Solver == "capped")
        Settings.Solver = EnvelopeSolver::Capped;
      else if (Solver == "converged")
        Settings.Solver = EnvelopeSolver::Converged;
      else
        return Refuse("option --solver: unknown solver \"" + Solver + "\" (capped or converged)");
    } else if (Name == "--exit-zero") {
      if (HasAttached) return Refuse("option --exit-zero takes no value: " + Arg);
      Command.ExitZero = true;
    } else {
      return Refuse("unknown option " + Arg);
    }
  }

  // Options without a picture, or no word at all: a mistake worth naming, not an attempt to
  // read "" (which the image library answers with a missing "decode delegate").
  if (AnyOption && i >= argc) return Refuse("no picture given after the options");
  // Past both checks i is below argc, so ReadSifraWords gets at least the picture word.
  if (argc <= 1) return Refuse("no picture given");
  // The words as they were always read, argv[i - 1] standing in for the program's name.
  const SifraWords Words = ReadSifraWords(argc - i + 1, argv + i - 1);
  // For "Sifra -j 4 a.png 3" argc is 5 and i ends at 3: the call above passes 3 arguments starting
  // at "4", and a.png is its argv[1].
  Settings.FileName = Words.FileName;
  Settings.NumModes = Words.NumModes;
  Command.Warning = Words.CountWarning;
  Command.WordWarnings = Words.WordWarnings;
  Settings.LogDomain = IsLogDomain(Words.DomainWord);
  return Command;
}
