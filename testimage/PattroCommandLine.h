// What Pattro's command line asks for before any value is read: its usage, or a run of the
// stripe maker. Four words (or more) are a run, whatever the first one says.
#ifndef PATTROCOMMANDLINE_H
#define PATTROCOMMANDLINE_H

#include <string>

#include "PattroArgs.h"

enum class PattroRequest {
  Help,         // -h or --help as the only argument: the usage on standard output, status 0
  TooFewWords,  // any other command line of fewer than four words: the usage on standard error,
                // status 1
  Run,          // the stripe maker with the four words (RowPickCopy)
};

PattroRequest ReadPattroRequest(const PattroArgs& args);

// The usage text, ending with a newline.
std::string PattroUsage();

#endif
