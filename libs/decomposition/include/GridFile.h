// Grid files: the row count and the column count as 32-bit signed integers, then rows x columns
// doubles in row-major order, all in the machine's little-endian byte order, with no magic
// number: exactly 8 + 8 * rows * columns bytes. The reader and the writer say what went wrong
// through their results; the lines a program prints about it are its own.
#ifndef DECOMPOSITION_GRID_FILE_H
#define DECOMPOSITION_GRID_FILE_H

#include <cstdint>
#include <fstream>
#include <string>

enum class GridFileState {
  Ready,       // the header is sound and the file holds exactly the values it announces
  CannotOpen,  // the file cannot be opened or its header cannot be read
  Empty,       // a file of no bytes (the grid class reads it as the grid without rows)
  Malformed,   // a header the file's length or the size limits refute
};

// Which headers a reader takes.
enum class GridShapes {
  Any,         // also grids without elements (no rows, or rows without columns)
  WithValues,  // at least one element: a picture plane
};

class GridFileReader {
 public:
  // Opens path, which must be a regular file (a FIFO, a device or a folder is CannotOpen with
  // NotRegularFileReason's words), and checks its header against its length before anything is
  // allocated: sizes must not be negative, their product must stay below 2^31, at most 2^20 rows
  // may come without columns, and the length must be 8 + 8 * rows * columns bytes. Reason() says
  // why when the result is not Ready.
  GridFileState Open(const std::string& path, GridShapes shapes = GridShapes::Any);

  GridFileState State() const { return State_; }
  // The reason for the state, a phrase for "...: <reason>" ("empty file", "invalid size -1 x 2",
  // the system's text for a file that cannot be opened); empty when Ready.
  const std::string& Reason() const { return Reason_; }
  std::int32_t Rows() const { return Rows_; }
  std::int32_t Cols() const { return Cols_; }
  std::int64_t Count() const { return static_cast<std::int64_t>(Rows_) * Cols_; }

  // Reads the next rowCount rows (rowCount * Cols() doubles) into values. False when the file
  // ends first (it changed after Open).
  bool ReadRows(double* values, std::int64_t rowCount);

 private:
  GridFileState Fail(GridFileState state, std::string reason);

  std::ifstream In_;
  GridFileState State_ = GridFileState::CannotOpen;
  std::string Reason_ = "not opened";
  std::int32_t Rows_ = 0;
  std::int32_t Cols_ = 0;
};

// Why path cannot be opened as a grid file without blocking or reading what is not a file's
// bytes ("is a folder", "is a FIFO, not a regular file", the system's text when it cannot be
// looked at); empty for a regular file.
std::string NotRegularFileReason(const std::string& path);

// Writes rows x cols values, row-major in values, as the grid file path, creating or truncating
// it, with one write of the whole payload. False when the file could not be created or fully
// written, errno then saying why; a regular file left partly written is removed (it would read
// as malformed), any other kind of file (a device, a pipe) never is.
bool WriteGridFile(const std::string& path, std::int32_t rows, std::int32_t cols,
                   const double* values);

#endif  // DECOMPOSITION_GRID_FILE_H
