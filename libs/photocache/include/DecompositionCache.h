// The kept decompositions of photos. Each lies in a folder of its own under the cache folder,
// named by the photo's content hash, the mode count, the solver and whether it is the preview
// (a reduced copy): "<hash>-4m-capped" or "<hash>-4m-capped-preview". A folder there is whole:
// it is written under a temporary name, the record last as the decomposer writes it, and renamed
// into place. A lock per folder name makes a second process that asks for the same folder wait
// for the first and load its result. A folder whose record is missing or does not match is
// decomposed again. Above the size limit the least recently used folders are removed.
#ifndef PHOTOCACHE_DECOMPOSITION_CACHE_H
#define PHOTOCACHE_DECOMPOSITION_CACHE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "CacheLimit.h"

// The solvers a photo can be decomposed with.
bool KnownSolver(const std::string& solver);

struct DecompositionWish {
  std::string photo;
  int modes = 4;
  std::string solver = "converged";  // solved envelopes, no blotches
  bool preview = false;  // the reduced copy (ReducedPicture.h); the photo itself when it fits
  int threads = 0;       // 0: every hardware thread
};

// The largest mode count worth asking for a picture of width x height: the last mode's window
// (2^N + 1) still fits in the shorter side; at least 1, at most the decomposer's largest count.
int LargestModesFor(int width, int height);

class DecompositionCancelled : public std::runtime_error {
 public:
  DecompositionCancelled() : std::runtime_error("the decomposition was cancelled") {}
};

struct DecompositionProgress {
  // Just before the decomposer starts (not called when a kept folder is found, also not one
  // that another process has just finished).
  std::function<void()> starting;
  // After every envelope fit: fits done, fits of the run, seconds since the run started.
  std::function<void(int done, int fits, double seconds)> report;
  // Looked at before the run, while waiting for another process, after every fit and, within
  // a fit, between its steps and between the iterations of its solves.
  const std::atomic<bool>* cancel = nullptr;
};

class DecompositionCache {
 public:
  explicit DecompositionCache(std::string folder = DefaultCacheFolder(),
                              std::uint64_t limit = kDefaultCacheLimit);

  const std::string& folder() const { return folder_; }

  // The folder's name for the wish (reads the photo to hash it). Throws std::runtime_error when
  // the photo cannot be read.
  std::string nameFor(const DecompositionWish& wish) const;

  // The whole kept folder for the wish, or "" when there is none; a folder found becomes the
  // most recently used.
  std::string kept(const DecompositionWish& wish) const;

  // The kept folder, decomposed now when there is none (the decomposer's console lines go to
  // standard output). Throws DecompositionCancelled when progress.cancel was set (nothing of the
  // run is left), std::runtime_error naming the photo when the decomposition failed. Afterwards
  // the folders above the limit are removed, never the one returned.
  std::string obtain(const DecompositionWish& wish,
                     const DecompositionProgress& progress = DecompositionProgress()) const;

  // The decompositions this object has run (a folder loaded does not count).
  int decompositionsRun() const { return runs_; }

  // Removes the least recently used folders until the kept ones take at most the limit,
  // sparing keep; also the temporary folders of processes that no longer run.
  void trim(const std::string& keep = "") const;
  // Removes every kept folder (and what dead processes left).
  void clear() const;
  // The bytes the kept folders take.
  std::uint64_t bytes() const;

 private:
  std::string decompose(const DecompositionWish& wish, const std::string& name,
                        const DecompositionProgress& progress) const;

  std::string folder_;
  std::uint64_t limit_;
  mutable std::atomic<int> runs_{0};
};

// The wish for photo from the options as typed: modes a whole number from 1 to the decomposer's
// largest count, a known solver. Throws std::runtime_error naming the option and the reason.
DecompositionWish PhotoWish(const std::string& photo, const std::string& modes,
                            const std::string& solver);

// The kept folder for wish, decomposed first when there is none; says which on out ("Using the
// kept decomposition <folder>" or "Decomposing <photo> into <n> modes in <folder>").
std::string PhotoFolder(const DecompositionCache& cache, const DecompositionWish& wish,
                        std::ostream& out);

#endif
