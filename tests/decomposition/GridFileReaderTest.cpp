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
void Append(Bytes& B, T V) {
  unsigned char Raw[sizeof V];
  std::memcpy(Raw, &V, sizeof V);
  B.insert(B.end(), Raw, Raw + sizeof V);
}

Bytes Grid(std::int32_t R, std::int32_t C, int Doubles) {
  Bytes B;
  Append(B, R);
  Append(B, C);
  for (int k = 0; k < Doubles; ++k) Append(B, double(k + 1));
  return B;
}

TEST(GridFileReader, ShapesAndFailures) {
  const GridFileState Ready = GridFileState::Ready, Malformed = GridFileState::Malformed;
  struct Case {
    const char* Name;
    Bytes Content;
    GridFileState AnyState;    // the grid class's reading
    GridFileState PlaneState;  // a plane's
    std::string Reason;        // for the plane's reading
  };
  Bytes OneShort = Grid(1, 1, 1);
  OneShort.pop_back();
  Bytes OneLong = Grid(1, 1, 1);
  OneLong.push_back(0);
  const Case Cases[] = {
      {"2 x 3", Grid(2, 3, 6), Ready, Ready, ""},
      {"1 x 1", Grid(1, 1, 1), Ready, Ready, ""},
      {"one row", Grid(1, 5, 5), Ready, Ready, ""},
      {"one column", Grid(5, 1, 5), Ready, Ready, ""},
      // Where the two old readers differed: a grid without values is a grid for the grid
      // class (three empty rows read back as three empty rows) but never a plane.
      {"3 x 0", Grid(3, 0, 0), Ready, Malformed, "no values"},
      {"0 x 4", Grid(0, 4, 0), Ready, Malformed, "no values"},
      {"0 x 0", Grid(0, 0, 0), Ready, Malformed, "no values"},
      {"2^20 rows without columns", Grid(1 << 20, 0, 0), Ready, Malformed, "no values"},
      {"more rows without columns", Grid((1 << 20) + 1, 0, 0), Malformed, Malformed, "no values"},
      {"empty file", {}, GridFileState::Empty, GridFileState::Empty, "empty file"},
      {"shorter than the header",
       {2, 0, 0, 0, 3, 0},
       Malformed,
       Malformed,
       "shorter than its 8-byte header"},
      {"negative rows", Grid(-1, 2, 2), Malformed, Malformed, "invalid size -1 x 2"},
      {"negative columns", Grid(2, -1, 2), Malformed, Malformed, "invalid size 2 x -1"},
      {"both negative", Grid(-1, -1, 1), Malformed, Malformed, "invalid size -1 x -1"},
      {"product of 2^31", Grid(1 << 16, 1 << 15, 0), Malformed, Malformed,
       "invalid size 65536 x 32768"},
      {"data shorter than announced", Grid(2, 3, 5), Malformed, Malformed,
       "48 bytes where a 2 x 3 grid takes 56"},
      {"data one byte short", OneShort, Malformed, Malformed,
       "15 bytes where a 1 x 1 grid takes 16"},
      {"data longer than announced", Grid(1, 2, 3), Malformed, Malformed,
       "32 bytes where a 1 x 2 grid takes 24"},
      {"one trailing byte", OneLong, Malformed, Malformed, "17 bytes where a 1 x 1 grid takes 16"},
  };
  TempFolder Dir;
  const std::string Path = Dir.File("g.bin");
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteBytes(Path, C.Content);
    GridFileReader Any;
    EXPECT_EQ(Any.Open(Path), C.AnyState) << Any.Reason();
    GridFileReader Plane;
    EXPECT_EQ(Plane.Open(Path, GridShapes::WithValues), C.PlaneState);
    EXPECT_EQ(Plane.Reason(), C.Reason);
    if (C.AnyState == Ready) {
      std::int32_t R, Cols;
      std::memcpy(&R, C.Content.data(), 4);
      std::memcpy(&Cols, C.Content.data() + 4, 4);
      EXPECT_EQ(Any.Rows(), R);
      EXPECT_EQ(Any.Cols(), Cols);
    } else {
      EXPECT_EQ(Any.Rows(), 0);
      EXPECT_EQ(Any.Cols(), 0);
    }
  }
}

TEST(GridFileReader, FilesThatCannotBeOpened) {
  TempFolder Dir;
  GridFileReader In;
  EXPECT_EQ(In.Open(Dir.File("missing.bin")), GridFileState::CannotOpen);
  EXPECT_EQ(In.Reason(), "No such file or directory");
  // A reader opened again forgets the earlier file's shape.
  WriteBytes(Dir.File("g.bin"), Grid(1, 2, 2));
  ASSERT_EQ(In.Open(Dir.File("g.bin")), GridFileState::Ready);
  EXPECT_EQ(In.Open(Dir.File("missing.bin")), GridFileState::CannotOpen);
  EXPECT_EQ(In.Rows(), 0);
}

// The writer's bytes are the format's, every double bit for bit, and the reader gives them back.
TEST(GridFileWriter, WritesTheFormatAndReadsBack) {
  TempFolder Dir;
  const std::string Path = Dir.File("w.bin");
  const double Values[] = {-0.0,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::max(),
                           1.0,
                           -2.5,
                           1e-310};
  ASSERT_TRUE(WriteGridFile(Path, 2, 3, Values));
  Bytes Expected;
  Append(Expected, std::int32_t(2));
  Append(Expected, std::int32_t(3));
  for (double V : Values) Append(Expected, V);
  EXPECT_EQ(ReadBytes(Path), Expected);

  GridFileReader In;
  ASSERT_EQ(In.Open(Path), GridFileState::Ready);
  double Back[6];
  ASSERT_TRUE(In.ReadRows(Back, 2));
  EXPECT_EQ(std::memcmp(Back, Values, sizeof Values), 0);

  // Rows without columns are the 8-byte header.
  ASSERT_TRUE(WriteGridFile(Path, 3, 0, nullptr));
  EXPECT_EQ(ReadBytes(Path), Grid(3, 0, 0));
  // A folder that is missing: nothing is made.
  EXPECT_FALSE(WriteGridFile(Dir.File("no/such/folder.bin"), 1, 1, Values));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("no")));
}

// A full device takes the header but not the values: the write fails, and the device is not
// removed (only a regular file left partly written would be).
TEST(GridFileWriter, AFailedWriteIsReported) {
  std::vector<double> Values(1 << 16, 1.0);
  EXPECT_FALSE(WriteGridFile("/dev/full", 256, 256, Values.data()));
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST(GridPlane, DisplayOrderAndRefusedValues) {
  TempFolder Dir;
  const std::string Path = Dir.File("p.bin");
  // 3 x 2: rows {1, 2}, {3, 4}, {5, 6}; the plane holds the bottom row first.
  WriteBytes(Path, Grid(3, 2, 6));
  GridFileReader In;
  ASSERT_EQ(In.Open(Path, GridShapes::WithValues), GridFileState::Ready);
  const GridPlane P = ReadGridPlane(In);
  ASSERT_EQ(P.State, PlaneState::Read);
  EXPECT_EQ(P.Rows, 3);
  EXPECT_EQ(P.Cols, 2);
  const float Want[] = {5, 6, 3, 4, 1, 2};
  EXPECT_EQ(std::memcmp(P.Values.get(), Want, sizeof Want), 0);

  // A check sees the values in file order, and the first it refuses is named by row and column.
  ASSERT_EQ(In.Open(Path, GridShapes::WithValues), GridFileState::Ready);
  const GridPlane Refused = ReadGridPlane(In, [](const double* V, std::size_t N) {
    for (std::size_t i = 0; i < N; ++i)
      if (V[i] > 3.5) return i;
    return N;
  });
  EXPECT_EQ(Refused.State, PlaneState::Refused);
  EXPECT_EQ(Refused.RefusedRow, 1);
  EXPECT_EQ(Refused.RefusedCol, 1);
  EXPECT_EQ(Refused.RefusedValue, 4.0);
  EXPECT_EQ(Refused.Values, nullptr);
}

// Planes wider than one read block (32768 values), and taller than one block of rows: every row
// lands where it belongs, and a refused value far into the file is named exactly.
TEST(GridPlane, ManyBlocks) {
  TempFolder Dir;
  const std::string Path = Dir.File("big.bin");
  for (const auto& [Rows, Cols] : {std::pair{3, 40000}, std::pair{700, 97}}) {
    SCOPED_TRACE(std::to_string(Rows) + " x " + std::to_string(Cols));
    std::vector<double> V(static_cast<std::size_t>(Rows) * Cols);
    for (std::size_t i = 0; i < V.size(); ++i) V[i] = double(i);
    ASSERT_TRUE(WriteGridFile(Path, Rows, Cols, V.data()));
    GridFileReader In;
    ASSERT_EQ(In.Open(Path, GridShapes::WithValues), GridFileState::Ready);
    const GridPlane P = ReadGridPlane(In);
    ASSERT_EQ(P.State, PlaneState::Read);
    for (int r = 0; r < Rows; r += Rows - 1)
      for (int c = 0; c < Cols; c += Cols - 1)
        EXPECT_EQ(P.Values[c + std::size_t(Cols) * (Rows - 1 - r)],
                  static_cast<float>(V[std::size_t(r) * Cols + c]));
    const std::size_t Bad = V.size() - 2;
    ASSERT_EQ(In.Open(Path, GridShapes::WithValues), GridFileState::Ready);
    const GridPlane R = ReadGridPlane(In, [&](const double* X, std::size_t N) {
      for (std::size_t i = 0; i < N; ++i)
        if (X[i] == double(Bad)) return i;
      return N;
    });
    EXPECT_EQ(R.State, PlaneState::Refused);
    EXPECT_EQ(R.RefusedRow, static_cast<std::int64_t>(Bad / Cols));
    EXPECT_EQ(R.RefusedCol, static_cast<std::int64_t>(Bad % Cols));
  }
}

// A file cut short after its header was checked (another program rewriting it) ends early
// instead of giving a plane of stale values.
TEST(GridPlane, AFileThatShrinksAfterOpeningEndsEarly) {
  TempFolder Dir;
  const std::string Path = Dir.File("s.bin");
  // Larger than the stream's buffer, which may already hold the start of the file.
  WriteBytes(Path, Grid(4, 4096, 4 * 4096));
  GridFileReader In;
  ASSERT_EQ(In.Open(Path, GridShapes::WithValues), GridFileState::Ready);
  std::filesystem::resize_file(Path, 8 + 8 * 10);
  EXPECT_EQ(ReadGridPlane(In).State, PlaneState::EndsEarly);
}

}  // namespace
