// The decomposition reader for headless runs: the folder's names, the grid files and their float
// planes come from the decomposition library; what is refused, and how it is said, is decided
// here.
#include "DecompositionLoad.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "DecompositionLayout.h"
#include "DecompositionRecord.h"
#include "GridFile.h"
#include "GridPlane.h"
#include "ModeFiles.h"

namespace {

struct GridHeader {
  std::int32_t rows = 0;
  std::int32_t cols = 0;
};

std::runtime_error GridError(const std::string& name, const std::string& why) {
  return std::runtime_error("cannot read grid file " + name + ": " + why);
}

// Opens `name` as the grid file of a plane (at least one value) and returns its header; throws
// naming the file and the reason when it is not one.
GridHeader OpenPlane(GridFileReader& in, const std::string& name) {
  if (in.Open(name, GridShapes::WithValues) != GridFileState::Ready)
    throw GridError(name, in.Reason());
  return GridHeader{in.Rows(), in.Cols()};
}

// Reads the values after the header into display order, each checked before it is narrowed.
std::unique_ptr<float[]> ReadValues(const std::string& name, GridFileReader& in, GridRole role) {
  GridPlane plane = ReadGridPlane(in, [role](const double* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (!GridValueOk(v[i], role)) return i;
    return n;
  });
  if (plane.State == PlaneState::EndsEarly) throw GridError(name, "data ends early");
  if (plane.State == PlaneState::Refused)
    throw GridValueError(name, plane.RefusedRow, plane.RefusedCol, plane.RefusedValue, role);
  return std::move(plane.Values);
}

bool IsFolder(const std::string& name, std::string& why) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = "not a folder";
    return false;
  }
  return true;
}

// Rows first, as the grid files hold them; the message says so, since Kalvo's other lines give
// pictures as width x height.
std::string SizeText(const GridHeader& h) {
  return std::to_string(h.rows) + " x " + std::to_string(h.cols);
}

// Throws when grid file `name` (header h) differs in size from `first` (header h0).
void CheckSameSize(const std::string& name, const GridHeader& h, const std::string& first,
                   const GridHeader& h0) {
  if (h.rows == h0.rows && h.cols == h0.cols) return;
  throw std::runtime_error(name + " is " + SizeText(h) + " but " + first + " is " + SizeText(h0) +
                           " (rows x columns): incompatible sizes");
}

}  // namespace

std::optional<int> RecordModeCount(const std::string& folder) {
  const auto record = ReadDecompositionRecord(folder);
  if (!record || !record->HasModes) return std::nullopt;
  return record->Modes;
}

RecomposeInput LoadedDecomposition::Input() const {
  RecomposeInput in;
  for (const auto& m : modes) in.modes.push_back(m.get());
  for (int c = 0; c < 3; ++c) in.ratios[c] = ratios[c].get();
  in.n = Pixels();
  return in;
}

std::unique_ptr<float[]> ReadGridDisplayOrder(const std::string& name, int& rows, int& cols,
                                              GridRole role) {
  GridFileReader in;
  const GridHeader h = OpenPlane(in, name);
  rows = h.rows;
  cols = h.cols;
  return ReadValues(name, in, role);
}

LoadedDecomposition LoadDecomposition(const std::string& folder, unsigned threads) {
  std::string why;
  if (!IsFolder(folder, why))
    throw std::runtime_error("cannot read decomposition folder " + folder + ": " + why);

  // The file list and every header first (cheap), so that the values can be read in parallel
  // and a bad file is named before anything large is read.
  const DecompositionLayout layout(folder);
  std::vector<std::string> names;
  std::vector<GridHeader> headers;
  for (int c = 0; c < 3; ++c) {
    names.push_back(layout.RatioFile(c));
    GridFileReader in;
    const GridHeader h = OpenPlane(in, names.back());
    if (!headers.empty()) CheckSameSize(names.back(), h, names[0], headers[0]);
    headers.push_back(h);
  }
  // The mode files are LumOut_0.bin to LumOut_N.bin, N the record's count when it gives one;
  // a damaged one, a gap or a stray file is refused, never taken for the end of the modes.
  const ModeFileList modes = FindModeFiles(layout, RecordModeCount(folder));
  if (!modes.Problem.empty()) throw std::runtime_error(modes.Problem);
  for (const std::string& name : modes.Files) {
    GridFileReader in;
    const GridHeader h = OpenPlane(in, name);
    CheckSameSize(name, h, names[0], headers[0]);
    names.push_back(name);
    headers.push_back(h);
  }
  if (names.size() == 3)
    throw std::runtime_error("cannot read decomposition folder " + folder + ": no mode file " +
                             layout.ModeFile(0));

  std::vector<std::unique_ptr<float[]>> arrays(names.size());
  std::vector<std::string> errors(names.size());
  std::atomic<std::size_t> next(0);
  // Each job reads one whole file into its own array: the values do not depend on the split.
  const auto work = [&] {
    for (std::size_t i; (i = next++) < names.size();) {
      try {
        int r = 0, c = 0;
        arrays[i] = ReadGridDisplayOrder(names[i], r, c, i < 3 ? GridRole::Ratio : GridRole::Mode);
        if (r != headers[i].rows || c != headers[i].cols)
          errors[i] = names[i] + " changed while it was read";
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    }
  };
  const std::size_t t = std::max<std::size_t>(1, std::min<std::size_t>(threads, names.size()));
  std::vector<std::thread> pool;
  for (std::size_t w = 1; w < t; ++w) pool.emplace_back(work);
  work();
  for (auto& th : pool) th.join();
  for (const auto& e : errors)
    if (!e.empty()) throw std::runtime_error(e);

  LoadedDecomposition d;
  d.folder = folder;
  d.rows = headers[0].rows;
  d.cols = headers[0].cols;
  for (int c = 0; c < 3; ++c) d.ratios[c] = std::move(arrays[c]);
  for (std::size_t i = 3; i < arrays.size(); ++i) d.modes.push_back(std::move(arrays[i]));
  return d;
}
