// Lines, chunks, shares and waits of a parallel triangular solve.
#include "triangular_schedule.h"

namespace sparse_detail {

namespace {

// A chunk holds about 1 / (kChunksPerLinePerThread * threads) of a line: a
// thread following another on the next line stays about two chunks behind, so
// small chunks keep the pipeline short, and large ones keep the waits few.
const long kChunksPerLinePerThread = 4;
// Rows of a chunk: at least this, and a multiple of it, so that two threads
// rarely write the same cache line of the solution.
const long kChunkGrain = 8;
const long kMostChunkRows = 256;

}  // namespace

TriangularSchedule::TriangularSchedule(int n, const int* ptr, const int* ind, bool upper,
                                       int threads)
    : n_(n),
      threads_(threads),
      upper_(upper),
      steps_(threads),
      progress_(new Progress[threads]),
      seen_(threads, std::vector<int>(threads, 0)) {
  if (n <= 0) return;
  // Position of row k in the sequential order.
  auto position = [&](int k) { return upper ? n - 1 - k : k; };
  long band = 0;
  for (int k = 0; k < n; k++)
    for (int p = ptr[k]; p < ptr[k + 1]; p++) {
      const long d = static_cast<long>(position(k)) - position(ind[p]);
      if (d > band) band = d;
    }
  // The line: the band, or one or two rows less. A 2-D stencil numbered row by
  // row reaches back one picture row and one pixel, but a line that long
  // drifts by a pixel a picture row, and its first row would then read the
  // last row of the line before: the pipeline would stall a whole line. The
  // length chosen is the one whose rows read least far ahead of their own
  // position in the line before.
  long line = 1, leastLead = -1;
  for (long candidate = band; candidate >= 1 && candidate >= band - 2; candidate--) {
    long lead = 0;
    for (int k = 0; k < n; k++) {
      const long s = position(k);
      const long lineStart = s - s % candidate;
      for (int p = ptr[k]; p < ptr[k + 1]; p++) {
        const long d = position(ind[p]);
        if (d < lineStart && d >= lineStart - candidate &&
            d - (lineStart - candidate) - s % candidate > lead)
          lead = d - (lineStart - candidate) - s % candidate;
      }
    }
    if (leastLead < 0 || lead < leastLead) {
      leastLead = lead;
      line = candidate;
    }
  }
  // A pattern reaching far back would make one line of everything; shorter
  // lines still give the right order, as every wait is for the rows read.
  const long most = n / (2L * threads);
  if (line > most) line = most > 0 ? most : 1;
  long chunk = line / (kChunksPerLinePerThread * threads);
  chunk = (chunk + kChunkGrain - 1) / kChunkGrain * kChunkGrain;
  if (chunk < kChunkGrain) chunk = kChunkGrain;
  if (chunk > kMostChunkRows) chunk = kMostChunkRows;
  if (chunk > line) chunk = line;
  chunk_ = static_cast<int>(chunk);
  const long chunksPerLine = (line + chunk - 1) / chunk;
  lines_ = static_cast<int>((n + line - 1) / line);

  auto chunkOf = [&](long s) {
    return static_cast<int>(s / line * chunksPerLine + s % line / chunk);
  };
  auto ownerOfLine = [&](long l) { return static_cast<int>(l % threads); };

  // The chunks in sequential order; a thread's waits are kept only when they
  // ask for more than it has already waited for.
  std::vector<int> waited(static_cast<std::size_t>(threads) * threads, 0);
  std::vector<int> need(threads);
  for (long l = 0; l < lines_; l++) {
    const int t = ownerOfLine(l);
    const long lineEnd = (l + 1) * line < n ? (l + 1) * line : n;
    for (long first = l * line; first < lineEnd; first += chunk) {
      const long end = first + chunk < lineEnd ? first + chunk : lineEnd;
      const int c = chunkOf(first);
      for (int u = 0; u < threads; u++) need[u] = 0;
      for (long s = first; s < end; s++) {
        const int k = upper ? static_cast<int>(n - 1 - s) : static_cast<int>(s);
        for (int p = ptr[k]; p < ptr[k + 1]; p++) {
          const long d = position(ind[p]);
          if (d >= first) continue;  // this chunk's own rows, solved in order
          const int u = ownerOfLine(d / line);
          const int done = chunkOf(d) + 1;
          if (u != t && done > need[u]) need[u] = done;
        }
      }
      const int waitBegin = static_cast<int>(waits_.size());
      for (int u = 0; u < threads; u++) {
        int& already = waited[static_cast<std::size_t>(t) * threads + u];
        if (need[u] > already) {
          waits_.push_back({u, need[u]});
          already = need[u];
        }
      }
      steps_[t].push_back({c, static_cast<int>(first), static_cast<int>(end), waitBegin,
                           static_cast<int>(waits_.size())});
    }
  }
}

}  // namespace sparse_detail
