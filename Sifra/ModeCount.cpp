// Mode count limits and the warnings for count words.
#include "ModeCount.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

// Closes each warning with the count in effect: 1 gives "1 mode is used", 3 gives "3 modes are
// used", and 0 or less says that only the residue comes out.
std::string Using(int Used) {
  if (Used <= 0) return std::to_string(Used) + " is used: no mode is extracted, only the residue";
  return std::to_string(Used) + (Used == 1 ? " mode is used" : " modes are used");
}

}  // namespace

std::string ModeCountWarning(const std::string& Word, int Used) {
  std::size_t Begin = 0, End = Word.size();
  while (Begin < End && std::isspace(static_cast<unsigned char>(Word[Begin]))) ++Begin;
  while (End > Begin && std::isspace(static_cast<unsigned char>(Word[End - 1]))) --End;
  const std::string Core = Word.substr(Begin, End - Begin);
  const std::string Quoted = "the mode count \"" + Word + "\"";
  // Index of the first digit, past one sign. An empty Core or a lone "+" leaves First equal to the
  // size, so neither counts as whole.
  const std::size_t First = Core.empty() ? 0 : (Core[0] == '+' || Core[0] == '-');
  const bool Whole =
      First < Core.size() && Core.find_first_not_of("0123456789", First) == std::string::npos;
  if (!Whole) return Quoted + " is not a whole number; " + Using(Used);
  if (Core[0] == '-') {
    // "-0" and the like are 0: a whole number in range.
    if (Core.find_first_not_of('0', 1) == std::string::npos) return "";
    return Quoted + " is negative; " + Using(Used);
  }
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would be taken for this
  // word's.
  errno = 0;
  const long long Value = std::strtoll(Core.c_str(), nullptr, 10);
  // Two limits: 3000000000 fits a long long but not a 32-bit int, while thirty nines overflow
  // strtoll itself.
  if (errno == ERANGE || Value > std::numeric_limits<int>::max())
    return Quoted + " is too large for a whole number here; " + Using(Used);
  return "";
}

// Only the upper limit is checked; zero and negative counts pass.
std::string ModeCountRefusal(int NumModes) {
  if (NumModes <= LargestModeCount) return "";
  return "the mode count " + std::to_string(NumModes) + " is more than the window of a mode can " +
         "hold (it doubles with every mode); the largest accepted count is " +
         std::to_string(LargestModeCount);
}
