#include "DecompositionCache.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "ContentHash.h"
#include "DecompositionLayout.h"
#include "DecompositionRecord.h"
#include "FitState.h"
#include "ModeCount.h"
#include "ReducedPicture.h"
#include "SifraJob.h"

namespace fs = std::filesystem;

namespace {

// Names that start with a dot are the cache's own: temporary folders and copies (".tmp-<pid>-"),
// folders on their way out (".old-<pid>-") and the locks (".<name>.lock").
constexpr const char* kTemporary = ".tmp-";
constexpr const char* kOutgoing = ".old-";

std::string ProcessTag() { return std::to_string(static_cast<long>(getpid())); }

// A name made by this process that no other process or thread of it uses.
std::string UniqueTag() {
  static std::atomic<unsigned> counter{0};
  return ProcessTag() + "-" + std::to_string(counter++);
}

// The process that made a temporary or outgoing name runs no longer.
bool LeftByDeadProcess(const std::string& name) {
  if (name.rfind(kTemporary, 0) != 0 && name.rfind(kOutgoing, 0) != 0) return false;
  const long pid = std::strtol(name.c_str() + 5, nullptr, 10);
  return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

void MarkUsed(const std::string& folder) {
  std::error_code ec;
  fs::last_write_time(folder, fs::file_time_type::clock::now(), ec);
}

// The folder holds every file of a run of wish.modes modes and a record that says so.
bool Whole(const std::string& folder, const DecompositionWish& wish) {
  const std::optional<DecompositionRecord> record = ReadDecompositionRecord(folder);
  if (!record || record->Modes != wish.modes || !record->Size()) return false;
  const DecompositionLayout layout(folder);
  std::error_code ec;
  for (int channel = 0; channel < 3; ++channel)
    if (!fs::is_regular_file(layout.RatioFile(channel), ec)) return false;
  for (int mode = 0; mode <= wish.modes; ++mode)
    if (!fs::is_regular_file(layout.ModeFile(mode), ec)) return false;
  return true;
}

// An exclusive lock on a folder name, held while it lives.
class NameLock {
 public:
  explicit NameLock(const std::string& file)
      : fd_(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0)
      throw std::runtime_error("cannot open the lock " + file + ": " + std::strerror(errno));
  }
  ~NameLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  NameLock(const NameLock&) = delete;
  NameLock& operator=(const NameLock&) = delete;

  bool tryLock() { return flock(fd_, LOCK_EX | LOCK_NB) == 0; }

 private:
  int fd_;
};

bool Cancelled(const DecompositionProgress& progress) {
  return progress.cancel && progress.cancel->load();
}

std::uint64_t FolderBytes(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) {
      const auto size = it->file_size(sizeError);
      if (!sizeError) total += size;
    }
  }
  return total;
}

struct KeptFolder {
  fs::path path;
  fs::file_time_type used;
  std::uint64_t bytes;
};

}  // namespace

bool KnownSolver(const std::string& solver) { return solver == "capped" || solver == "converged"; }

int LargestModesFor(int width, int height) {
  const long long side = std::min(width, height);
  int modes = 1;
  while (modes < LargestModeCount && (1LL << (modes + 1)) + 1 <= side) ++modes;
  return modes;
}

DecompositionCache::DecompositionCache(std::string folder, std::uint64_t limit)
    : folder_(std::move(folder)), limit_(limit) {}

std::string DecompositionCache::nameFor(const DecompositionWish& wish) const {
  return FileContentHash(wish.photo) + "-" + std::to_string(wish.modes) + "m-" + wish.solver +
         (wish.preview ? "-preview" : "");
}

std::string DecompositionCache::kept(const DecompositionWish& wish) const {
  const std::string folder = folder_ + "/" + nameFor(wish);
  if (!Whole(folder, wish)) return "";
  MarkUsed(folder);
  return folder;
}

std::string DecompositionCache::obtain(const DecompositionWish& wish,
                                       const DecompositionProgress& progress) const {
  if (Cancelled(progress)) throw DecompositionCancelled();
  if (!KnownSolver(wish.solver)) throw std::runtime_error("unknown solver " + wish.solver);
  const std::string name = nameFor(wish);
  const std::string folder = folder_ + "/" + name;
  if (Whole(folder, wish)) {
    MarkUsed(folder);
    return folder;
  }
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec)
    throw std::runtime_error("cannot create the cache folder " + folder_ + ": " + ec.message());
  {
    // Another process decomposing the same photo holds the lock: wait, then take its result.
    NameLock lock(folder_ + "/." + name + ".lock");
    while (!lock.tryLock()) {
      if (Cancelled(progress)) throw DecompositionCancelled();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!Whole(folder, wish)) decompose(wish, name, progress);
    MarkUsed(folder);
  }
  trim(folder);
  return folder;
}

std::string DecompositionCache::decompose(const DecompositionWish& wish, const std::string& name,
                                          const DecompositionProgress& progress) const {
  const std::string tag = UniqueTag();
  const std::string building = folder_ + "/" + kTemporary + tag + "-" + name;
  const std::string copy = building + ".miff";
  const std::string folder = folder_ + "/" + name;

  InitializeImageLibrary();
  JobSettings settings;
  settings.FileName = wish.photo;
  if (wish.preview && WriteReducedPicture(wish.photo, copy)) settings.FileName = copy;
  settings.NumModes = wish.modes;
  settings.LogDomain = true;
  settings.Layout = OutputLayout::ChosenFolder(building);
  settings.Threads = wish.threads;
  settings.Progress = ProgressStyle::Lines;
  settings.Solver = wish.solver == "converged" ? EnvelopeSolver::Converged : EnvelopeSolver::Capped;
  // Every run draws what a fresh decomposer process draws, so the files are the decomposer's.
  settings.Hooks.Draws = FreshProcessDraws();
  const auto start = std::chrono::steady_clock::now();
  settings.Hooks.AfterFit = [&](int done, int fits) {
    if (progress.report)
      progress.report(
          done, fits,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (Cancelled(progress)) throw DecompositionCancelled();
  };
  // Within a fit too, between the converged solver's iterations: a fit of a large photo takes
  // seconds.
  settings.Hooks.DuringFit = [&] {
    if (Cancelled(progress)) throw DecompositionCancelled();
  };
  ++runs_;
  if (progress.starting) progress.starting();
  const JobResult result = RunJob(settings);
  RemoveQuietly(copy);
  if (result != JobResult::Completed) {
    RemoveQuietly(building);
    if (Cancelled(progress)) throw DecompositionCancelled();
    throw std::runtime_error("cannot decompose " + wish.photo);
  }
  // A folder already in place is not whole (the caller holds the name's lock and looked):
  // it goes aside first, since a folder is renamed only onto a missing or empty one.
  for (int attempt = 0;; ++attempt) {
    if (std::rename(building.c_str(), folder.c_str()) == 0) return folder;
    const int reason = errno;
    if ((reason != EEXIST && reason != ENOTEMPTY) || attempt == 2) {
      RemoveQuietly(building);
      throw std::runtime_error("cannot put the decomposition in place as " + folder + ": " +
                               std::strerror(reason));
    }
    const std::string outgoing = folder_ + "/" + kOutgoing + UniqueTag() + "-" + name;
    if (std::rename(folder.c_str(), outgoing.c_str()) == 0) RemoveQuietly(outgoing);
  }
}

void DecompositionCache::trim(const std::string& keep) const {
  std::vector<KeptFolder> kept;
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (LeftByDeadProcess(name)) {
      RemoveQuietly(it->path());
      continue;
    }
    std::error_code typeError;
    if (name.empty() || name[0] == '.' || !it->is_directory(typeError)) continue;
    KeptFolder folder{it->path(), it->last_write_time(typeError), FolderBytes(it->path())};
    total += folder.bytes;
    kept.push_back(std::move(folder));
  }
  std::sort(kept.begin(), kept.end(),
            [](const KeptFolder& a, const KeptFolder& b) { return a.used < b.used; });
  for (const KeptFolder& folder : kept) {
    if (total <= limit_) break;
    if (!keep.empty() && fs::equivalent(folder.path, keep, ec)) continue;
    // A folder another process is making again right now stays.
    const std::string name = folder.path.filename().string();
    const std::string lockFile = folder_ + "/." + name + ".lock";
    NameLock lock(lockFile);
    if (!lock.tryLock()) continue;
    const std::string outgoing = folder_ + "/" + kOutgoing + UniqueTag() + "-" + name;
    if (std::rename(folder.path.c_str(), outgoing.c_str()) == 0) RemoveQuietly(outgoing);
    // The lock goes with its folder. A process that opened it just now and makes the folder
    // again races only with one that opens it anew: both write aside and rename into place.
    std::remove(lockFile.c_str());
    total -= folder.bytes;
  }
}

void DecompositionCache::clear() const {
  const DecompositionCache none(folder_, 0);
  none.trim();
}

std::uint64_t DecompositionCache::bytes() const {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (!name.empty() && name[0] != '.' && it->is_directory(typeError))
      total += FolderBytes(it->path());
  }
  return total;
}

DecompositionWish PhotoWish(const std::string& photo, const std::string& modes,
                            const std::string& solver) {
  DecompositionWish wish;
  wish.photo = photo;
  std::size_t used = 0;
  int count = 0;
  try {
    count = std::stoi(modes, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != modes.size() || count < 1 || count > LargestModeCount)
    throw std::runtime_error("--modes " + modes + ": not a whole number from 1 to " +
                             std::to_string(LargestModeCount));
  wish.modes = count;
  if (!KnownSolver(solver))
    throw std::runtime_error("--solver " + solver + ": unknown solver (capped or converged)");
  wish.solver = solver;
  return wish;
}

std::string PhotoFolder(const DecompositionCache& cache, const DecompositionWish& wish,
                        std::ostream& out) {
  const std::string kept = cache.kept(wish);
  if (!kept.empty()) {
    out << "Using the kept decomposition " << kept << std::endl;
    cache.trim(kept);
    return kept;
  }
  DecompositionProgress progress;
  bool started = false;
  progress.starting = [&] {
    started = true;
    out << "Decomposing " << wish.photo << " into " << wish.modes << " modes in " << cache.folder()
        << "/" << cache.nameFor(wish) << std::endl;
  };
  const std::string folder = cache.obtain(wish, progress);
  // Another process made it while this one waited.
  if (!started) out << "Using the kept decomposition " << folder << std::endl;
  return folder;
}
