// Floating-point traps off while a third-party library runs.
//
// The programs trap division by zero and invalid operations to catch faults in their own
// arithmetic. ImageMagick, libxml2 (which ImageMagick calls for XMP metadata and SVG) and
// OpenEXR compute with NaN and infinities on purpose, so a trap inside them ends the process on
// an ordinary picture. Every call into such a library runs inside one of these guards.
#ifndef LIBRARYTRAPS_H
#define LIBRARYTRAPS_H

#include <cfenv>

// Switches every trap off for the lifetime of the object, then restores the traps it found.
class TrapsOffInLibrary {
 public:
  TrapsOffInLibrary() : _saved(fegetexcept()) { fedisableexcept(FE_ALL_EXCEPT); }
  ~TrapsOffInLibrary() {
    // The flags the library raised are its own business; left pending they would be taken for
    // ours once the traps are back.
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(_saved);
  }
  TrapsOffInLibrary(const TrapsOffInLibrary&) = delete;
  TrapsOffInLibrary& operator=(const TrapsOffInLibrary&) = delete;

 private:
  int _saved;
};

#endif
