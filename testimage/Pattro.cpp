// Pattro: makes a test picture of vertical stripes from one row of another picture, with a text
// dump of the row. Command line: a word (not interpreted), the input picture, the row index, the
// output picture; or -h / --help alone for the usage.
#include <Magick++.h>

#include <exception>
#include <iostream>

#include "FpTraps.h"
#include "PattroArgs.h"
#include "PattroCommandLine.h"
#include "PattroOps.h"

int main(int argc, char* argv[]) {
  // A division by zero or an invalid operation ends the process instead of spreading NaNs.
  EnableFpTraps();
  const PattroArgs args = CollectArgs(argc, argv);
  switch (ReadPattroRequest(args)) {
    case PattroRequest::Help:
      std::cout << PattroUsage();
      return 0;
    case PattroRequest::TooFewWords:
      std::cerr << PattroUsage();
      return 1;
    case PattroRequest::Run:
      break;
  }
  {
    // The image library computes with NaN and infinities on purpose.
    const ScopedFpTraps libraryTraps(0);
    Magick::InitializeMagick(argv[0]);
  }
  try {
    return RowPickCopy(argc, args);
  } catch (const std::exception& e) {
    // The operation reports its own failures; this is what it did not foresee.
    std::cerr << "Pattro: " << e.what() << std::endl;
    return 1;
  }
}
