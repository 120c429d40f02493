// Text form shared by the matrix classes: one line per stored entry in storage
// order, one-based indices in fields of width 14, the value in scientific
// notation with 12 digits in a field of width 20; a last line with the
// dimensions and the bottom-right element's value unless that element was
// listed already.
#ifndef MATRIX_TEXT_H
#define MATRIX_TEXT_H

#include <iomanip>
#include <ostream>

namespace sparse_detail {

class MatrixTextWriter {
 public:
  // For a matrix of rows x cols; the stream's format is restored on destruction.
  MatrixTextWriter(std::ostream& s, int rows, int cols)
      : s_(s), flags_(s.flags()), precision_(s.precision()), rows_(rows), cols_(cols) {
    s_.setf(std::ios::right, std::ios::adjustfield);
    s_.setf(std::ios::scientific, std::ios::floatfield);
    s_.precision(12);
  }
  ~MatrixTextWriter() {
    s_.flags(flags_);
    s_.precision(precision_);
  }
  MatrixTextWriter(const MatrixTextWriter&) = delete;
  MatrixTextWriter& operator=(const MatrixTextWriter&) = delete;

  // The line of one stored entry; i and j are zero-based.
  void Entry(int i, int j, double v) {
    Line(i + 1, j + 1, v);
    if (i + 1 == rows_ && j + 1 == cols_) bottomRightListed_ = true;
  }

  // The last line, unless the bottom-right element was listed: A is asked for
  // that element only then, and not at all when A has no rows or columns.
  template <class Matrix>
  void Finish(const Matrix& A) {
    if (!bottomRightListed_)
      Line(rows_, cols_, (rows_ > 0 && cols_ > 0) ? A(rows_ - 1, cols_ - 1) : 0.0);
  }

 private:
  std::ostream& s_;
  std::ios::fmtflags flags_;
  std::streamsize precision_;
  const int rows_;
  const int cols_;
  bool bottomRightListed_ = false;

  // Writes one line; row and col are one-based.
  void Line(int row, int col, double v) {
    s_ << std::setw(14) << row << "    " << std::setw(14) << col << "    " << std::setw(20) << v
       << "\n";
  }
};

}  // namespace sparse_detail

#endif
