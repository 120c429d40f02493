// Lines, chunks, groups and waits of a parallel triangular solve.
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
// How many rows each line's chunk of a step stays behind the rows it reads in
// the line before, beyond what it must.
const long kPairSlack = 4;
// Groups of more than four lines leave each thread at least this many groups.
const long kLeastGroupsPerThread = 4;

}  // namespace

TriangularSchedule::TriangularSchedule(int n, const int* ptr, const int* ind, bool upper,
                                       int threads, int mostLinesPerGroup)
    : n_(n), threads_(threads), upper_(upper), groupBegin_(1, 0) {
  if (n <= 0) {
    progress_.reset(new Progress[1]);
    return;
  }
  // Position of row k in the sequential order.
  auto position = [&](int k) { return upper ? n - 1 - k : k; };
  long band = 0;
  for (int k = 0; k < n; k++)
    for (int p = ptr[k]; p < ptr[k + 1]; p++) {
      const long d = static_cast<long>(position(k)) - position(ind[p]);
      if (d > band) band = d;
    }
  // How far past its own position in the line before a row reads, at most,
  // with lines of `length` rows. The rows go in sequential order, their
  // line's start kept up to date as they go.
  auto leadWith = [&](long length) {
    long lead = 0, lineStart = 0;
    for (long s = 0; s < n; s++) {
      if (s - lineStart == length) lineStart = s;
      const int k = upper ? static_cast<int>(n - 1 - s) : static_cast<int>(s);
      const long before = lineStart - length, at = s - lineStart;
      for (int p = ptr[k]; p < ptr[k + 1]; p++) {
        const long d = position(ind[p]);
        if (d < lineStart && d >= before && d - before - at > lead) lead = d - before - at;
      }
    }
    return lead;
  };
  // The line: the band, or one or two rows less. A 2-D stencil numbered row by
  // row reaches back one picture row and one pixel, but a line that long
  // drifts by a pixel a picture row, and its first row would then read the
  // last row of the line before: the pipeline would stall a whole line. The
  // length chosen is the one whose rows read least far ahead of their own
  // position in the line before.
  long line = 1, lead = -1;
  for (long candidate = band; candidate >= 1 && candidate >= band - 2; candidate--) {
    const long l = leadWith(candidate);
    if (lead < 0 || l < lead) {
      lead = l;
      line = candidate;
    }
  }
  // A pattern reaching far back would make one line of everything; shorter
  // lines still give the right order, as every wait is for the rows read.
  const long most = n / (2L * threads);
  if (line > most) {
    line = most > 0 ? most : 1;
    lead = leadWith(line);
  }
  long chunk = line / (kChunksPerLinePerThread * threads);
  chunk = (chunk + kChunkGrain - 1) / kChunkGrain * kChunkGrain;
  if (chunk < kChunkGrain) chunk = kChunkGrain;
  if (chunk > kMostChunkRows) chunk = kMostChunkRows;
  if (chunk > line) chunk = line;
  chunk_ = static_cast<int>(chunk);
  lines_ = static_cast<int>((n + line - 1) / line);

  // In a group a thread solves a chunk of each line in turn, each line's
  // chunk `lag` rows behind the chunk of the line before, whose rows it reads:
  // only the first line of a group waits for rows of another thread. A
  // group's lines spread over no more than half a line; lines that read far
  // ahead in the line before are taken one by one. Past four lines a group
  // grows only while each thread still gets several groups: the fewer the
  // groups, the fewer the rows read from another thread's cache and the waits
  // for them, but a pipeline of a few long groups would leave threads idle.
  const long lag = lead + kPairSlack;
  int perGroup = 1;
  const int mostLines =
      mostLinesPerGroup < kMostLinesPerGroup ? mostLinesPerGroup : kMostLinesPerGroup;
  auto roomFor = [&](long lines) {
    return 2 * lines * lag <= line &&
           (lines <= 4 || lines_ / lines >= kLeastGroupsPerThread * static_cast<long>(threads));
  };
  while (perGroup < mostLines && roomFor(perGroup + 1)) perGroup++;
  linesPerGroup_ = perGroup;
  lag_ = perGroup > 1 ? static_cast<int>(lag) : 0;
  const long stepsPerGroup = (line + (perGroup - 1) * lag + chunk - 1) / chunk;

  const long groupRows = line * perGroup;
  // The step (its number in its group) of the row at sequential position d,
  // of the group `group` that starts at groupStart or of one before: the
  // group it is found in is left in `group`. Rows read are mostly in the group
  // just before.
  auto stepBefore = [&](long d, long& group, long groupStart) {
    if (d < groupStart - 2 * groupRows) {
      group = d / groupRows;
      groupStart = group * groupRows;
    }
    while (d < groupStart) {
      group--;
      groupStart -= groupRows;
    }
    const long inGroup = d - groupStart;
    const long h = inGroup / line;
    return static_cast<int>((inGroup - h * line + h * lag) / chunk);
  };

  // The steps in sequential order; a group's waits are kept only when they
  // ask for more than its earlier steps have waited for: for each group read,
  // `need` holds the steps that the present step needs done, `waited` those
  // already waited for (both by group, `read` listing the groups in them).
  const long groups = (lines_ + perGroup - 1) / perGroup;
  groups_ = static_cast<int>(groups);
  progress_.reset(new Progress[groups]);
  std::vector<int> need(groups, 0), waited(groups, 0), read, readByGroup;
  for (long g = 0; g < groups; g++) {
    for (int u : readByGroup) waited[u] = 0;
    readByGroup.clear();
    for (long j = 0; j < stepsPerGroup; j++) {
      Step step{};
      step.number = static_cast<int>(j);
      bool empty = true;
      for (int h = 0; h < perGroup; h++) {
        const long lineStart = (g * perGroup + h) * line;
        const long base = lineStart + j * chunk - h * lag;
        long lo = base > lineStart ? base : lineStart;
        long hi = base + chunk < lineStart + line ? base + chunk : lineStart + line;
        if (hi > n) hi = n;
        if (lo >= hi) lo = hi = base;
        step.base[h] = static_cast<int>(base);
        step.lo[h] = static_cast<int>(lo);
        step.hi[h] = static_cast<int>(hi);
        empty = empty && lo == hi;
      }
      if (empty) continue;
      for (int h = 0; h < perGroup; h++)
        for (long s = step.lo[h]; s < step.hi[h]; s++) {
          const int k = upper ? static_cast<int>(n - 1 - s) : static_cast<int>(s);
          for (int p = ptr[k]; p < ptr[k + 1]; p++) {
            const long d = position(ind[p]);
            // Rows of the step's own group come first in its own order.
            if (d >= g * groupRows) continue;
            long group = g - 1;
            const int stepRead = stepBefore(d, group, (g - 1) * groupRows);
            const int u = static_cast<int>(group);
            if (need[u] == 0) read.push_back(u);
            if (stepRead + 1 > need[u]) need[u] = stepRead + 1;
          }
        }
      step.waitBegin = static_cast<int>(waits_.size());
      for (int u : read) {
        if (waited[u] == 0) readByGroup.push_back(u);
        if (need[u] > waited[u]) {
          waits_.push_back({u, need[u]});
          waited[u] = need[u];
        }
        need[u] = 0;
      }
      read.clear();
      step.waitEnd = static_cast<int>(waits_.size());
      steps_.push_back(step);
    }
    groupBegin_.push_back(static_cast<int>(steps_.size()));
  }
}

}  // namespace sparse_detail
