// Floating-point traps of the equalizer: division by zero and invalid operations end the
// process instead of spreading infinities or NaNs through the image.
//
// The traps cover the equalizer's own arithmetic (loading, and every recomposition), not the
// code of Qt and of the OpenGL driver that runs in the event loop: Mesa's software rasterizer,
// for one, compares NaNs while it creates a context, which a trap would turn into a crash.
#ifndef FPTRAPS_H
#define FPTRAPS_H

#include <cfenv>

// The traps the equalizer uses, switched on division by zero first.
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

  static constexpr int Equalizer = FE_DIVBYZERO | FE_INVALID;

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
