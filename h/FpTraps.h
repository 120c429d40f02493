// Floating-point traps of the programs: a division by zero or an invalid operation in our own
// arithmetic ends the process instead of spreading infinities or NaNs through the results.
//
// The traps are for our own code. Where a third-party library runs its own arithmetic under our
// calls (Qt and the OpenGL driver in the equalizer's event loop, for one: Mesa's software
// rasterizer compares NaNs while it creates a context), a ScopedFpTraps switches them off
// around it.
#ifndef FPTRAPS_H
#define FPTRAPS_H

#include <cfenv>

// Switches on the traps every program uses, division by zero first; the first thing a main does.
inline void EnableFpTraps() {
  feenableexcept(FE_DIVBYZERO);
  feenableexcept(FE_INVALID);
}

// Sets the thread's trap mask to `traps` for the lifetime of the object, then restores the
// mask it found.
class ScopedFpTraps {
 public:
  explicit ScopedFpTraps(int traps) : _saved(fegetexcept()) { Set(traps); }
  ~ScopedFpTraps() { Set(_saved); }
  ScopedFpTraps(const ScopedFpTraps&) = delete;
  ScopedFpTraps& operator=(const ScopedFpTraps&) = delete;

  // The mask EnableFpTraps sets.
  static constexpr int Ours = FE_DIVBYZERO | FE_INVALID;
  // The same mask under the name the equalizer's code knows it by.
  static constexpr int Equalizer = Ours;

 private:
  static void Set(int traps) {
    // Pending flags would fire at once when their trap is switched on.
    feclearexcept(FE_ALL_EXCEPT);
    fedisableexcept(FE_ALL_EXCEPT & ~traps);
    feenableexcept(traps);
  }
  int _saved;
};

#endif
