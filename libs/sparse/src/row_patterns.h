// The columns of a compressed-row pattern as one byte a row. A matrix of a
// stencil has few distinct rows once each column is written as its distance
// from the row (a pixel and its neighbours, fewer at the borders, the
// diagonal alone where a pixel is constrained): a table of those, and for
// every row the number of its own, replace the four bytes an entry of the
// column indices takes. The parallel solve is limited by memory traffic, and
// the column indices are about a third of what it reads of the matrices.
#ifndef ROW_PATTERNS_H
#define ROW_PATTERNS_H

#include <vector>

namespace sparse_detail {

// The columns of the entries of one row: entry e (an index into the matrix's
// value array) is in column at[e] + add.
struct RowColumns {
  const int* at;
  int add;
  int operator[](int e) const { return at[e] + add; }
};

class RowPatterns {
 public:
  // Of the n rows of the pattern (row k's columns ind[ptr[k]] .. ind[ptr[k + 1]
  // - 1]): empty, the columns read from ind, when the rows hold more than 256
  // distinct patterns.
  RowPatterns(int n, const int* ptr, const int* ind);

  bool Empty() const { return code_.empty(); }

  // Row k, whose first entry is entry `first` of the matrix.
  RowColumns Row(int k, int first) const {
    if (code_.empty()) return {ind_, 0};
    return {offsets_.data() + start_[code_[k]] - first, k};
  }

 private:
  const int* ind_;
  std::vector<unsigned char> code_;
  std::vector<int> start_;    // of each pattern's offsets
  std::vector<int> offsets_;  // column minus row, in stored order
};

}  // namespace sparse_detail

#endif
