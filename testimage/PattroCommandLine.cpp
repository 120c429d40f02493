// Pattro's usage and the words it needs.
#include "PattroCommandLine.h"

PattroRequest ReadPattroRequest(const PattroArgs& args) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) return PattroRequest::Help;
  // The word, the input picture, the row and the output picture.
  if (args.size() < 4) return PattroRequest::TooFewWords;
  return PattroRequest::Run;
}

std::string PattroUsage() {
  return "usage: Pattro <word> <input picture> <row> <output picture>\n"
         "       Pattro -h | --help\n"
         "Makes <output picture>, vertical stripes from row <row> (0 at the top) of <input\n"
         "picture>: the grey of column x is (r^2.2 + g^2.2 + b^2.2)^(1/2.2) of the row's pixel x,\n"
         "and the sums go to output/dumprow.txt, one line per column. <word> is not interpreted.\n"
         "Exit status 0 when done, 1 on failure.\n";
}
