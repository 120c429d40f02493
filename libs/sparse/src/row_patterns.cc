// Distinct row patterns of a compressed-row matrix.
#include "row_patterns.h"

#include <algorithm>

namespace sparse_detail {

namespace {

// A row's code is an unsigned char, so 0 to 255 are the numbers it can hold; with a higher limit
// the cast below would wrap and give two patterns one code.
const int kMostPatterns = 256;

}  // namespace

RowPatterns::RowPatterns(int n, const int* ptr, const int* ind) : ind_(ind) {
  if (n <= 0) return;
  std::vector<unsigned char> code(n);
  std::vector<int> start{0}, length;
  std::vector<int> offsets;
  // Rows tend to repeat the pattern of the row before: that one is tried first.
  int last = -1;
  for (int k = 0; k < n; k++) {
    const int s = ptr[k], len = ptr[k + 1] - s;
    // Compares in stored order: row 5 with columns 4, 5, 6 matches offsets -1, 0, 1, but stored as
    // 5, 4, 6 it needs another pattern.
    auto matches = [&](int c) {
      if (length[c] != len) return false;
      const int* o = offsets.data() + start[c];
      for (int e = 0; e < len; e++)
        if (o[e] != ind[s + e] - k) return false;
      return true;
    };
    int found = last >= 0 && matches(last) ? last : -1;
    for (int c = 0; found < 0 && c < static_cast<int>(length.size()); c++)
      if (matches(c)) found = c;
    if (found < 0) {
      if (static_cast<int>(length.size()) == kMostPatterns) return;
      found = static_cast<int>(length.size());
      for (int e = 0; e < len; e++) offsets.push_back(ind[s + e] - k);
      length.push_back(len);
      start.push_back(static_cast<int>(offsets.size()));
    }
    code[k] = static_cast<unsigned char>(found);
    last = found;
  }
  // The members are filled only here, so the early return above leaves code_ empty and Row falls
  // back on ind_.
  code_.swap(code);
  start_.swap(start);
  offsets_.swap(offsets);
}

}  // namespace sparse_detail
