// The decomposition reader for headless runs. The grid files are read straight into the float
// arrays, a block of rows at a time, so a large decomposition costs one pass over each file and
// no double-precision copy of it.
#include "DecompositionLoad.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

const std::int64_t kHeaderBytes = 8;

struct GridHeader {
  std::int32_t rows = 0;
  std::int32_t cols = 0;
};

// Opens `name` and checks its header against its length, as the grid reader does. Returns an
// empty string and leaves `in` after the header on success, else the reason.
std::string OpenGrid(const std::string& name, std::ifstream& in, GridHeader& h) {
  in.open(name, std::ios::in | std::ios::binary);
  if (!in) return std::strerror(errno);
  in.seekg(0, std::ios::end);
  const std::streamoff bytes = in.tellg();
  in.seekg(0, std::ios::beg);
  if (bytes < 0 || !in) return "cannot be read";
  if (bytes == 0) return "empty file";
  if (bytes < kHeaderBytes) return "shorter than its 8-byte header";
  in.read(reinterpret_cast<char*>(&h.rows), sizeof h.rows);
  in.read(reinterpret_cast<char*>(&h.cols), sizeof h.cols);
  if (!in) return "cannot be read";
  const std::int64_t count = static_cast<std::int64_t>(h.rows) * h.cols;
  if (h.rows < 0 || h.cols < 0 || count >= (std::int64_t(1) << 31))
    return "invalid size " + std::to_string(h.rows) + " x " + std::to_string(h.cols);
  if (count == 0) return "no values";
  const std::int64_t want = kHeaderBytes + count * static_cast<std::int64_t>(sizeof(double));
  if (bytes != want)
    return std::to_string(bytes) + " bytes where a " + std::to_string(h.rows) + " x " +
           std::to_string(h.cols) + " grid takes " + std::to_string(want);
  return std::string();
}

std::runtime_error GridError(const std::string& name, const std::string& why) {
  return std::runtime_error("cannot read grid file " + name + ": " + why);
}

// Reads the values after the header into display order, each checked before it is narrowed
// (a signalling NaN would trap in the narrowing itself).
std::unique_ptr<float[]> ReadValues(const std::string& name, std::ifstream& in, const GridHeader& h,
                                    GridRole role) {
  const std::size_t nR = static_cast<std::size_t>(h.rows);
  const std::size_t nC = static_cast<std::size_t>(h.cols);
  std::unique_ptr<float[]> out(new float[nR * nC]);
  // Blocks of about 256 KB: they stay in the cache, and freed they cost no resident memory.
  const std::size_t blockRows = std::max<std::size_t>(1, (std::size_t(1) << 15) / nC);
  std::vector<double> block(std::min(nR, blockRows) * nC);
  for (std::size_t r0 = 0; r0 < nR; r0 += blockRows) {
    const std::size_t rows = std::min(blockRows, nR - r0);
    const std::streamsize bytes = static_cast<std::streamsize>(rows * nC * sizeof(double));
    in.read(reinterpret_cast<char*>(block.data()), bytes);
    if (in.gcount() != bytes) throw GridError(name, "data ends early");
    for (std::size_t i = 0; i < rows; ++i) {
      // File row r is display row nR - 1 - r.
      float* dst = out.get() + nC * (nR - 1 - (r0 + i));
      const double* src = block.data() + i * nC;
      for (std::size_t c = 0; c < nC; ++c) {
        if (!GridValueOk(src[c], role))
          throw GridValueError(name, static_cast<long long>(r0 + i), static_cast<long long>(c),
                               src[c], role);
        dst[c] = static_cast<float>(src[c]);
      }
    }
  }
  return out;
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

RecomposeInput LoadedDecomposition::Input() const {
  RecomposeInput in;
  for (const auto& m : modes) in.modes.push_back(m.get());
  for (int c = 0; c < 3; ++c) in.ratios[c] = ratios[c].get();
  in.n = Pixels();
  return in;
}

std::unique_ptr<float[]> ReadGridDisplayOrder(const std::string& name, int& rows, int& cols,
                                              GridRole role) {
  std::ifstream in;
  GridHeader h;
  const std::string why = OpenGrid(name, in, h);
  if (!why.empty()) throw GridError(name, why);
  rows = h.rows;
  cols = h.cols;
  return ReadValues(name, in, h, role);
}

LoadedDecomposition LoadDecomposition(const std::string& folder, unsigned threads) {
  std::string why;
  if (!IsFolder(folder, why))
    throw std::runtime_error("cannot read decomposition folder " + folder + ": " + why);

  // The file list and every header first (cheap), so that the values can be read in parallel
  // and a bad file is named before anything large is read.
  std::vector<std::string> names;
  std::vector<GridHeader> headers;
  for (const char* n : {"/RbyL.bin", "/GbyL.bin", "/BbyL.bin"}) {
    names.push_back(folder + n);
    std::ifstream in;
    GridHeader h;
    why = OpenGrid(names.back(), in, h);
    if (!why.empty()) throw GridError(names.back(), why);
    if (!headers.empty()) CheckSameSize(names.back(), h, names[0], headers[0]);
    headers.push_back(h);
  }
  // The modes are the unbroken run of mode files from index 0; a file that is not a grid ends
  // it, as in the window.
  for (int i = 0;; ++i) {
    const std::string name = folder + "/LumOut_" + std::to_string(i) + ".bin";
    std::ifstream in;
    GridHeader h;
    if (!OpenGrid(name, in, h).empty()) break;
    CheckSameSize(name, h, names[0], headers[0]);
    names.push_back(name);
    headers.push_back(h);
  }
  if (names.size() == 3)
    throw std::runtime_error("cannot read decomposition folder " + folder + ": no mode file " +
                             folder + "/LumOut_0.bin");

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
