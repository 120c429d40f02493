// The file of a dumped system: a magic line, the grid, the compressed rows, b, the constraint
// flags and the capped start, in the machine's byte order (the files live in a build folder).
#include "dumped_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// Eight bytes with no terminating null, so sizeof kMagic is exactly what the writer puts out and
// the reader compares.
const char kMagic[8] = {'E', 'N', 'V', 'S', 'Y', 'S', '1', '\n'};

// Writes the raw elements with no length in front. The reader works out each count from the
// header, so the order of the Put calls and the element types are part of the format.
template <class T>
void Put(std::ofstream& out, const std::vector<T>& v) {
  out.write(reinterpret_cast<const char*>(v.data()),
            static_cast<std::streamsize>(v.size() * sizeof(T)));
}

// A short read puts the stream in a failed state and later reads then do nothing, so
// ReadDumpedSystem can check once after the last vector.
template <class T>
void Get(std::ifstream& in, std::vector<T>& v, std::size_t count) {
  v.resize(count);
  in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(count * sizeof(T)));
}

// The temporary lies beside its target, so the rename stays within one folder and a half-written
// file never appears under the final name.
void Publish(const std::string& temporary, const std::string& path) {
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw std::runtime_error(path + ": cannot be written (rename failed)");
  }
}

}  // namespace

// A constrained row is an identity row, so x[i] = b[i] solves it exactly; the free unknowns start
// at zero.
std::vector<double> DumpedSystem::ConstraintStart() const {
  std::vector<double> x(b.size(), 0.0);
  for (std::size_t i = 0; i < x.size(); i++)
    if (constrained[i]) x[i] = b[i];
  return x;
}

// Computes |b - Ax| / |b| in the 2-norm, row by row. For b = (3, 4) and x = 0 both sums are 25,
// giving 1. When b is all zero the divisor is 1, so the result is the absolute residual.
double DumpedSystem::RelativeResidual(const std::vector<double>& x) const {
  double rr = 0.0, bb = 0.0;
  const int n = Unknowns();
  for (int i = 0; i < n; i++) {
    double ax = 0.0;
    for (int p = rowStart[i]; p < rowStart[i + 1]; p++) ax += vals[p] * x[cols[p]];
    const double r = b[i] - ax;
    rr += r * r;
    bb += b[i] * b[i];
  }
  return std::sqrt(rr) / (bb > 0.0 ? std::sqrt(bb) : 1.0);
}

// With no constrained row, lo stays at +infinity and hi at -infinity, so lo > hi marks an empty
// range.
void DumpedSystem::ConstraintRange(double& lo, double& hi) const {
  lo = HUGE_VAL;
  hi = -HUGE_VAL;
  for (std::size_t i = 0; i < b.size(); i++)
    if (constrained[i]) {
      if (b[i] < lo) lo = b[i];
      if (b[i] > hi) hi = b[i];
    }
}

void WriteDumpedSystem(const DumpedSystem& s, const std::string& path) {
  const std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(temporary + ": cannot be opened for writing");
    out.write(kMagic, sizeof kMagic);
    const std::int64_t head[3] = {s.width, s.height, static_cast<std::int64_t>(s.vals.size())};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    Put(out, s.rowStart);
    Put(out, s.cols);
    Put(out, s.vals);
    Put(out, s.b);
    Put(out, s.constrained);
    Put(out, s.cappedStart);
    // Closing flushes the buffer, so a write error that only shows up then is still seen by the
    // check below.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      throw std::runtime_error(temporary + ": write failed (disk full?)");
    }
  }
  const std::string aboutTemporary = path + ".txt.partial";
  {
    std::ofstream out(aboutTemporary, std::ios::trunc);
    for (const auto& kv : s.about) out << kv.first << '=' << kv.second << '\n';
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      std::remove(aboutTemporary.c_str());
      throw std::runtime_error(aboutTemporary + ": write failed");
    }
  }
  // Both temporaries are complete before either is renamed, and the description goes first, so a
  // newly published system already has its .txt beside it.
  Publish(aboutTemporary, path + ".txt");
  Publish(temporary, path);
}

DumpedSystem ReadDumpedSystem(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot be opened");
  char magic[sizeof kMagic];
  in.read(magic, sizeof magic);
  if (!in || !std::equal(magic, magic + sizeof magic, kMagic))
    throw std::runtime_error(path + ": not a dumped envelope system");
  std::int64_t head[3];
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // At most nine entries per grid point are accepted: a 16 x 16 grid may hold up to 2304.
  if (!in || head[0] <= 0 || head[1] <= 0 || head[0] * head[1] > (1 << 28) || head[2] < 0 ||
      head[2] > 9 * head[0] * head[1])
    throw std::runtime_error(path + ": grid or entry count out of range");
  DumpedSystem s;
  s.width = static_cast<int>(head[0]);
  s.height = static_cast<int>(head[1]);
  const std::size_t n = static_cast<std::size_t>(s.Unknowns());
  const std::size_t nz = static_cast<std::size_t>(head[2]);
  Get(in, s.rowStart, n + 1);
  Get(in, s.cols, nz);
  Get(in, s.vals, nz);
  Get(in, s.b, n);
  Get(in, s.constrained, n);
  Get(in, s.cappedStart, n);
  // The peek catches surplus bytes after the last vector, the stream state a file that ends early.
  if (!in || in.peek() != std::ifstream::traits_type::eof())
    throw std::runtime_error(path + ": truncated or of the wrong length");
  if (s.rowStart[0] != 0 || s.rowStart[n] != static_cast<int>(nz))
    throw std::runtime_error(path + ": row offsets do not match the entry count");
  // Offsets that start at 0, end at nz and never decrease keep every row's range inside cols and
  // vals, which RelativeResidual indexes unchecked.
  for (std::size_t i = 0; i < n; i++)
    if (s.rowStart[i + 1] < s.rowStart[i])
      throw std::runtime_error(path + ": row offsets decrease");
  for (int c : s.cols)
    if (c < 0 || c >= static_cast<int>(n)) throw std::runtime_error(path + ": column out of range");

  // The description is optional: if it can't be opened, the loop ends at once and about stays
  // empty. Lines split at the first '=', so "a=b=c" gives key "a" and value "b=c".
  std::ifstream about(path + ".txt");
  std::string line;
  while (std::getline(about, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) s.about[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return s;
}
