// The equalizer's command line: -p/--path (the decomposition's folder, default ".") and
// -h/--help. Help, errors and leftover arguments end the process with status 1.
//
// Uses the anonymous-namespace parser: include only from Kalvo.cpp and the parser's test.
#ifndef KALVOOPTIONS_H
#define KALVOOPTIONS_H

#include <string>

#include "Interface/argreader.h"

namespace {

inline std::string ReadKalvoOptions(int argc, char** argv) {
  argreader as(argc, argv);
  std::string filename = ".";
  as >> parameter('p', "path", filename,
                  "path where to find the input data (Luminance and RGB channels)", false) >>
      help('h', "help", "Display this help");
  as.defaultErrorHandling(false);
  return filename;
}

}  // namespace

#endif
