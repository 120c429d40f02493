// Reading Pattro's values, each from its own argument.
#include "PattroArgs.h"

#include <cmath>
#include <iostream>
#include <sstream>

PattroArgs CollectArgs(int argc, const char* const argv[]) {
  PattroArgs args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  return args;
}

bool HasValue(int argc, const PattroArgs& args, int k) {
  return k >= 1 && argc > k + 1 && static_cast<std::size_t>(k) < args.size();
}

void ReadName(int argc, const PattroArgs& args, int k, std::string& name) {
  if (HasValue(argc, args, k)) name = args[static_cast<std::size_t>(k)];
}

namespace {

// The whole text must be one number, blanks around it allowed: "12abc" is refused rather than
// read as 12, and a number out of the type's range is refused rather than clamped.
template <typename T>
bool ParseWhole(const std::string& text, T& out) {
  std::istringstream in(text);
  T v;
  if (!(in >> v)) return false;
  in >> std::ws;
  if (!in.eof()) return false;
  out = v;
  return true;
}

}  // namespace

bool ReadInt(int argc, const PattroArgs& args, int k, const char* what, int& value) {
  if (!HasValue(argc, args, k)) return true;
  const std::string& text = args[static_cast<std::size_t>(k)];
  if (ParseWhole(text, value)) return true;
  std::cerr << "The " << what << " \"" << text << "\" is not a whole number." << std::endl;
  return false;
}

bool ReadDouble(int argc, const PattroArgs& args, int k, const char* what, double& value) {
  if (!HasValue(argc, args, k)) return true;
  const std::string& text = args[static_cast<std::size_t>(k)];
  double v = 0;
  if (ParseWhole(text, v) && std::isfinite(v)) {
    value = v;
    return true;
  }
  std::cerr << "The " << what << " \"" << text << "\" is not a number." << std::endl;
  return false;
}
