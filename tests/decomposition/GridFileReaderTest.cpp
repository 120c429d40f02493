// The grid file reader and writer of the decomposition library, and loading into float planes:
// every shape and every failure the grid class and the headless loader meet, with the rule each
// reading applies (any grid for the grid class, a grid with values for a plane).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "FileContents.h"
#include "GridFile.h"
#include "GridPlane.h"
#include "TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

template <typename T>
void Append(Bytes& b, T v) {
  unsigned char raw[sizeof v];
  std::memcpy(raw, &v, sizeof v);
  b.insert(b.end(), raw, raw + sizeof v);
}

Bytes Grid(std::int32_t r, std::int32_t c, int doubles) {
  Bytes b;
  Append(b, r);
  Append(b, c);
  for (int k = 0; k < doubles; ++k) Append(b, double(k + 1));
  return b;
}

TEST(GridFileReader, ShapesAndFailures) {
  const GridFileState ready = GridFileState::Ready, malformed = GridFileState::Malformed;
  struct Case {
    const char* Name;
    Bytes Content;
    GridFileState AnyState;    // the grid class's reading
    GridFileState PlaneState;  // a plane's
    std::string Reason;        // for the plane's reading
  };
  Bytes oneShort = Grid(1, 1, 1);
  oneShort.pop_back();
  Bytes oneLong = Grid(1, 1, 1);
  oneLong.push_back(0);
  const Case cases[] = {
      {"2 x 3", Grid(2, 3, 6), ready, ready, ""},
      {"1 x 1", Grid(1, 1, 1), ready, ready, ""},
      {"one row", Grid(1, 5, 5), ready, ready, ""},
      {"one column", Grid(5, 1, 5), ready, ready, ""},
      // Where the two old readers differed: a grid without values is a grid for the grid
      // class (three empty rows read back as three empty rows) but never a plane.
      {"3 x 0", Grid(3, 0, 0), ready, malformed, "no values"},
      {"0 x 4", Grid(0, 4, 0), ready, malformed, "no values"},
      {"0 x 0", Grid(0, 0, 0), ready, malformed, "no values"},
      {"2^20 rows without columns", Grid(1 << 20, 0, 0), ready, malformed, "no values"},
      {"more rows without columns", Grid((1 << 20) + 1, 0, 0), malformed, malformed, "no values"},
      {"empty file", {}, GridFileState::Empty, GridFileState::Empty, "empty file"},
      {"shorter than the header",
       {2, 0, 0, 0, 3, 0},
       malformed,
       malformed,
       "shorter than its 8-byte header"},
      {"negative rows", Grid(-1, 2, 2), malformed, malformed, "invalid size -1 x 2"},
      {"negative columns", Grid(2, -1, 2), malformed, malformed, "invalid size 2 x -1"},
      {"both negative", Grid(-1, -1, 1), malformed, malformed, "invalid size -1 x -1"},
      {"product of 2^31", Grid(1 << 16, 1 << 15, 0), malformed, malformed,
       "invalid size 65536 x 32768"},
      {"data shorter than announced", Grid(2, 3, 5), malformed, malformed,
       "48 bytes where a 2 x 3 grid takes 56"},
      {"data one byte short", oneShort, malformed, malformed,
       "15 bytes where a 1 x 1 grid takes 16"},
      {"data longer than announced", Grid(1, 2, 3), malformed, malformed,
       "32 bytes where a 1 x 2 grid takes 24"},
      {"one trailing byte", oneLong, malformed, malformed, "17 bytes where a 1 x 1 grid takes 16"},
  };
  TempFolder dir;
  const std::string path = dir.File("g.bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(path, c.Content);
    GridFileReader any;
    EXPECT_EQ(any.Open(path), c.AnyState) << any.Reason();
    GridFileReader plane;
    EXPECT_EQ(plane.Open(path, GridShapes::WithValues), c.PlaneState);
    EXPECT_EQ(plane.Reason(), c.Reason);
    if (c.AnyState == ready) {
      std::int32_t r, cols;
      std::memcpy(&r, c.Content.data(), 4);
      std::memcpy(&cols, c.Content.data() + 4, 4);
      EXPECT_EQ(any.Rows(), r);
      EXPECT_EQ(any.Cols(), cols);
    } else {
      EXPECT_EQ(any.Rows(), 0);
      EXPECT_EQ(any.Cols(), 0);
    }
  }
}

TEST(GridFileReader, FilesThatCannotBeOpened) {
  TempFolder dir;
  GridFileReader in;
  EXPECT_EQ(in.Open(dir.File("missing.bin")), GridFileState::CannotOpen);
  EXPECT_EQ(in.Reason(), "No such file or directory");
  // A reader opened again forgets the earlier file's shape.
  WriteBytes(dir.File("g.bin"), Grid(1, 2, 2));
  ASSERT_EQ(in.Open(dir.File("g.bin")), GridFileState::Ready);
  EXPECT_EQ(in.Open(dir.File("missing.bin")), GridFileState::CannotOpen);
  EXPECT_EQ(in.Rows(), 0);
}

// The writer's bytes are the format's, every double bit for bit, and the reader gives them back.
TEST(GridFileWriter, WritesTheFormatAndReadsBack) {
  TempFolder dir;
  const std::string path = dir.File("w.bin");
  const double values[] = {-0.0,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::max(),
                           1.0,
                           -2.5,
                           1e-310};
  ASSERT_TRUE(WriteGridFile(path, 2, 3, values));
  Bytes expected;
  Append(expected, std::int32_t(2));
  Append(expected, std::int32_t(3));
  for (double v : values) Append(expected, v);
  EXPECT_EQ(ReadBytes(path), expected);

  GridFileReader in;
  ASSERT_EQ(in.Open(path), GridFileState::Ready);
  double back[6];
  ASSERT_TRUE(in.ReadRows(back, 2));
  EXPECT_EQ(std::memcmp(back, values, sizeof values), 0);

  // Rows without columns are the 8-byte header.
  ASSERT_TRUE(WriteGridFile(path, 3, 0, nullptr));
  EXPECT_EQ(ReadBytes(path), Grid(3, 0, 0));
  // A folder that is missing: nothing is made.
  EXPECT_FALSE(WriteGridFile(dir.File("no/such/folder.bin"), 1, 1, values));
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

// A full device takes the header but not the values: the write fails, and the device is not
// removed (only a regular file left partly written would be).
TEST(GridFileWriter, AFailedWriteIsReported) {
  std::vector<double> values(1 << 16, 1.0);
  EXPECT_FALSE(WriteGridFile("/dev/full", 256, 256, values.data()));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST(GridPlane, DisplayOrderAndRefusedValues) {
  TempFolder dir;
  const std::string path = dir.File("p.bin");
  // 3 x 2: rows {1, 2}, {3, 4}, {5, 6}; the plane holds the bottom row first.
  WriteBytes(path, Grid(3, 2, 6));
  GridFileReader in;
  ASSERT_EQ(in.Open(path, GridShapes::WithValues), GridFileState::Ready);
  const GridPlane p = ReadGridPlane(in);
  ASSERT_EQ(p.State, PlaneState::Read);
  EXPECT_EQ(p.Rows, 3);
  EXPECT_EQ(p.Cols, 2);
  const float want[] = {5, 6, 3, 4, 1, 2};
  EXPECT_EQ(std::memcmp(p.Values.get(), want, sizeof want), 0);

  // A check sees the values in file order, and the first it refuses is named by row and column.
  ASSERT_EQ(in.Open(path, GridShapes::WithValues), GridFileState::Ready);
  const GridPlane refused = ReadGridPlane(in, [](const double* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (v[i] > 3.5) return i;
    return n;
  });
  EXPECT_EQ(refused.State, PlaneState::Refused);
  EXPECT_EQ(refused.RefusedRow, 1);
  EXPECT_EQ(refused.RefusedCol, 1);
  EXPECT_EQ(refused.RefusedValue, 4.0);
  EXPECT_EQ(refused.Values, nullptr);
}

// Planes wider than one read block (32768 values), and taller than one block of rows: every row
// lands where it belongs, and a refused value far into the file is named exactly.
TEST(GridPlane, ManyBlocks) {
  TempFolder dir;
  const std::string path = dir.File("big.bin");
  for (const auto& [rows, cols] : {std::pair{3, 40000}, std::pair{700, 97}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(cols));
    std::vector<double> v(static_cast<std::size_t>(rows) * cols);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = double(i);
    ASSERT_TRUE(WriteGridFile(path, rows, cols, v.data()));
    GridFileReader in;
    ASSERT_EQ(in.Open(path, GridShapes::WithValues), GridFileState::Ready);
    const GridPlane p = ReadGridPlane(in);
    ASSERT_EQ(p.State, PlaneState::Read);
    for (int r = 0; r < rows; r += rows - 1)
      for (int c = 0; c < cols; c += cols - 1)
        EXPECT_EQ(p.Values[c + std::size_t(cols) * (rows - 1 - r)],
                  static_cast<float>(v[std::size_t(r) * cols + c]));
    const std::size_t bad = v.size() - 2;
    ASSERT_EQ(in.Open(path, GridShapes::WithValues), GridFileState::Ready);
    const GridPlane r = ReadGridPlane(in, [&](const double* x, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i)
        if (x[i] == double(bad)) return i;
      return n;
    });
    EXPECT_EQ(r.State, PlaneState::Refused);
    EXPECT_EQ(r.RefusedRow, static_cast<std::int64_t>(bad / cols));
    EXPECT_EQ(r.RefusedCol, static_cast<std::int64_t>(bad % cols));
  }
}

// A file cut short after its header was checked (another program rewriting it) ends early
// instead of giving a plane of stale values.
TEST(GridPlane, AFileThatShrinksAfterOpeningEndsEarly) {
  TempFolder dir;
  const std::string path = dir.File("s.bin");
  // Larger than the stream's buffer, which may already hold the start of the file.
  WriteBytes(path, Grid(4, 4096, 4 * 4096));
  GridFileReader in;
  ASSERT_EQ(in.Open(path, GridShapes::WithValues), GridFileState::Ready);
  std::filesystem::resize_file(path, 8 + 8 * 10);
  EXPECT_EQ(ReadGridPlane(in).State, PlaneState::EndsEarly);
}

}  // namespace
