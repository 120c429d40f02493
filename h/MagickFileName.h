// A file name as the image library's writers must be given it to write that very file. The
// library reads "%d", "%03d", "%[...]" and the like in a name as a pattern (the frame number,
// an image property); "%%" stands for one '%'. Header only.
#ifndef MAGICKFILENAME_H
#define MAGICKFILENAME_H

#include <string>

// Name with every '%' doubled.
inline std::string LiteralMagickName(const std::string& Name) {
  std::string Literal;
  Literal.reserve(Name.size());
  for (const char C : Name) {
    if (C == '%') Literal += '%';
    Literal += C;
  }
  return Literal;
}

#endif  // MAGICKFILENAME_H
