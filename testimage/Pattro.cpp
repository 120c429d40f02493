// Pattro: makes a test picture of vertical stripes from one row of another picture, with a text
// dump of the row. Command line: a word (not interpreted), the input picture, the row index, the
// output picture.
#include <Magick++.h>

#include "FpTraps.h"
#include "PattroArgs.h"
#include "PattroOps.h"

int main(int argc, char* argv[]) {
  // A division by zero or an invalid operation ends the process instead of spreading NaNs.
  EnableFpTraps();
  Magick::InitializeMagick(argv[0]);
  return RowPickCopy(argc, CollectArgs(argc, argv));
}
