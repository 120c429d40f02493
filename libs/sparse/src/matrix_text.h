// Text form shared by the matrix classes: one line per stored entry in storage
// order, one-based indices in fields of width 14, the value in scientific
// notation with 12 digits in a field of width 20; a last line with the
// dimensions unless the bottom-right element was listed already.
#ifndef MATRIX_TEXT_H
#define MATRIX_TEXT_H

#include <iomanip>
#include <ostream>

namespace sparse_detail {

class MatrixTextWriter {
 public:
  explicit MatrixTextWriter(std::ostream& s) : s_(s), flags_(s.flags()), precision_(s.precision()) {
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

  // Writes one line; row and col are one-based.
  void Line(int row, int col, double v) {
    s_ << std::setw(14) << row << "    " << std::setw(14) << col << "    " << std::setw(20) << v
       << "\n";
  }

 private:
  std::ostream& s_;
  std::ios::fmtflags flags_;
  std::streamsize precision_;
};

}  // namespace sparse_detail

#endif
