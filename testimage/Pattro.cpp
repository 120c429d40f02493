// Pattro: makes a test picture of vertical stripes from one row of another picture, with a text
// dump of the row. Command line: a word (not interpreted), the input picture, the row index, the
// output picture.
#include <Magick++.h>
#include <fenv.h>

#include <exception>
#include <iostream>

#include "LibraryTraps.h"
#include "PattroArgs.h"
#include "PattroOps.h"

int main(int argc, char* argv[]) {
  // A division by zero or an invalid operation ends the process instead of spreading NaNs.
  feenableexcept(FE_DIVBYZERO);
  feenableexcept(FE_INVALID);
  {
    const TrapsOffInLibrary traps;
    Magick::InitializeMagick(argv[0]);
  }
  try {
    return RowPickCopy(argc, CollectArgs(argc, argv));
  } catch (const std::exception& e) {
    // The operation reports its own failures; this is what it did not foresee.
    std::cerr << "Pattro: " << e.what() << std::endl;
    return 1;
  }
}
