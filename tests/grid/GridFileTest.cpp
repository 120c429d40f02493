// Grid files: exact bytes, bit-exact round trips, empty grids, malformed files, failed writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "FileContents.h"
#include "GridRows.h"
#include "Gridel.h"
#include "TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Tests the grid file format from both sides: two 32-bit counts, rows then columns, followed by
// the elements as 8-byte doubles, row by row. Files come from BinaryWrite or are assembled byte by
// byte and stored with WriteBytes, then read through Open or the path constructor. The Append
// overloads copy a value's memory as it is, so they follow the host's byte order, while the
// literal byte tables are little-endian. Console output is captured around the calls, and each
// capture must be fetched before the next one on the same stream starts.
void Append(Bytes& B, std::int32_t v) {
  unsigned char Raw[4];
  std::memcpy(Raw, &v, 4);
  B.insert(B.end(), Raw, Raw + 4);
}

// The argument type alone selects the width: a plain int would pick the 4-byte overload, so
// callers convert to double explicitly.
void Append(Bytes& B, double v) {
  unsigned char Raw[8];
  std::memcpy(Raw, &v, 8);
  B.insert(B.end(), Raw, Raw + 8);
}

TEST(GridFile, TwoByThreeExampleBytes) {
  TempFolder Dir;
  Gridel G(2, 3);
  // Yields 1 to 6 in row order, so the byte table also proves the element order: G(1, 0) is 4 and
  // comes fourth.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) G(i, j) = 3 * i + j + 1;
  const std::string Path = Dir.File("g.bin");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(G.BinaryWrite(Path));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing " + Path + " of size 2 x 3\n");
  // The double 1.0 is 0x3FF0000000000000, so its bytes end in F0 3F. The whole file takes 8 + 6 *
  // 8 = 56 bytes.
  const Bytes Expected = {
      0x02, 0, 0, 0, 0x03, 0, 0,    0,                                   // rows, columns
      0,    0, 0, 0, 0,    0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0,    0x40,  // 1, 2
      0,    0, 0, 0, 0,    0, 0x08, 0x40, 0, 0, 0, 0, 0, 0, 0x10, 0x40,  // 3, 4
      0,    0, 0, 0, 0,    0, 0x14, 0x40, 0, 0, 0, 0, 0, 0, 0x18, 0x40,  // 5, 6
  };
  EXPECT_EQ(ReadBytes(Path), Expected);
}

TEST(GridFile, OneByOneZeroExampleBytes) {
  TempFolder Dir;
  const std::string Path = Dir.File("one.bin");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Gridel(1, 1).BinaryWrite(Path));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ReadBytes(Path), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(GridFile, RoundTripIsBitExact) {
  TempFolder Dir;
  // Values that == would misjudge, as -0.0 equals 0.0 and NaN equals nothing, plus extremes and
  // fractions that a rounding format would alter. Hence the comparison by SameBits below.
  const double Specials[] = {-0.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             0.1,
                             1.0 / 3.0};
  Gridel G(2, 5);
  for (int k = 0; k < 10; ++k) G(k / 5, k % 5) = Specials[k];
  const std::string Path = Dir.File("special.bin");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(G.BinaryWrite(Path));
  testing::internal::GetCapturedStdout();

  EXPECT_TRUE(SameBits(Gridel(Path), G));
}

TEST(GridFile, EmptyGridWritesNothingAndLeavesAFileUntouched) {
  TempFolder Dir;
  const std::string Missing = Dir.File("missing.bin");
  const std::string Existing = Dir.File("existing.bin");
  // Three arbitrary bytes, not a valid grid file, so truncating or rewriting the file would show.
  WriteBytes(Existing, {1, 2, 3});
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Gridel(0, 0).BinaryWrite(Missing));
  EXPECT_TRUE(Gridel(0, 0).BinaryWrite(Existing));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(Missing));
  EXPECT_EQ(ReadBytes(Existing), (Bytes{1, 2, 3}));
}

// Unlike a 0 x 0 grid, this one is written, and its row count survives the round trip.
TEST(GridFile, RowsWithoutColumnsAreAHeaderOnly) {
  TempFolder Dir;
  const std::string Path = Dir.File("rows.bin");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Gridel(3, 0).BinaryWrite(Path));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing " + Path + " of size 3 x 0\n");
  EXPECT_EQ(ReadBytes(Path), (Bytes{3, 0, 0, 0, 0, 0, 0, 0}));
  const Gridel Back(Path);
  EXPECT_EQ(Back.NRows(), 3);
  EXPECT_EQ(Back.NCols(), 0);
}

TEST(GridFile, ShapesWithoutElements) {
  TempFolder Dir;
  const std::string Path = Dir.File("tall.bin");
  Bytes B;
  // The largest row count accepted without columns; the malformed cases below include one row
  // more.
  Append(B, std::int32_t(1 << 20));
  Append(B, std::int32_t(0));
  WriteBytes(Path, B);
  const Gridel G(Path);
  EXPECT_EQ(G.NRows(), 1 << 20);
  EXPECT_EQ(G.NCols(), 0);

  // No rows by many columns is a well-formed empty grid and must not cost memory.
  B.clear();
  Append(B, std::int32_t(0));
  Append(B, std::int32_t(0x7FFFFFFF));
  WriteBytes(Path, B);
  Gridel Empty(Path);
  EXPECT_EQ(Empty.NRows(), 0);
  // The announced column count is dropped when there are no rows.
  EXPECT_EQ(Empty.NCols(), 0);
}

TEST(GridFile, ReadingReplacesShapeAndValues) {
  TempFolder Dir;
  const std::string Path = Dir.File("small.bin");
  Gridel Small(1, 2);
  Small(0, 0) = 7;
  Small(0, 1) = 8;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(Small.BinaryWrite(Path));
  testing::internal::GetCapturedStdout();
  // Starts larger than the file's grid and holds a non-zero corner, so a read that kept the old
  // shape would be noticed.
  Gridel G(4, 4);
  G(3, 3) = 5;
  G.Open(Path);
  ASSERT_EQ(G.NRows(), 1);
  ASSERT_EQ(G.NCols(), 2);
  EXPECT_EQ(G(0, 0), 7);
  EXPECT_EQ(G(0, 1), 8);
}

TEST(GridFile, MissingFileIsReportedAndGivesAnEmptyGrid) {
  TempFolder Dir;
  const std::string Path = Dir.File("nothing-here.bin");
  // Starts with elements, so the failed open has to clear the grid and not merely leave it alone.
  Gridel G(2, 2);
  testing::internal::CaptureStderr();
  G.Open(Path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open file " + Path + "\n");
  EXPECT_EQ(G.NRows(), 0);
  EXPECT_EQ(G.GetDR(), 0.0);
}

// Reading silently is the caller's choice, not the variant's: the same missing and malformed
// files give the same empty grid and print nothing.
TEST(GridFile, SilentReadingPrintsNothing) {
  TempFolder Dir;
  const std::string Short = Dir.File("short.bin");
  WriteBytes(Short, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0});
  for (const std::string& Path : {Dir.File("nothing-here.bin"), Short}) {
    Gridel G(2, 2);
    testing::internal::CaptureStderr();
    G.Open(Path, Gridel::OpenReport::Silent);
    // The constructor takes the same report choice as Open, so both routes are checked for
    // silence.
    const Gridel H(Path, Gridel::OpenReport::Silent);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << Path;
    EXPECT_EQ(G.NRows(), 0);
    EXPECT_EQ(H.NRows(), 0);
  }
}

// Malformed files are rejected whole: the grid ends without rows, whatever it held before.
TEST(GridFile, MalformedFilesLeaveTheGridEmpty) {
  auto Header = [](std::int32_t R, std::int32_t C) {
    Bytes B;
    Append(B, R);
    Append(B, C);
    return B;
  };
  auto WithDoubles = [](Bytes B, int N) {
    for (int k = 0; k < N; ++k) Append(B, double(k));
    return B;
  };
  struct Case {
    const char* Name;
    Bytes Content;
  };
  // Several cases defeat a simpler check. For -1 x -1 the product is 1 and 8 data bytes follow, so
  // the length alone looks right. 2^16 x 2^15 is exactly 2^31 elements, the first count refused,
  // and 0x7FFFFFFF squared needs 64-bit arithmetic.
  const Case Cases[] = {
      {"empty file", {}},
      {"shorter than the header", {2, 0, 0, 0, 3, 0}},
      {"negative rows", WithDoubles(Header(-1, 2), 2)},
      {"negative columns", WithDoubles(Header(2, -1), 2)},
      {"both negative, positive product", WithDoubles(Header(-1, -1), 1)},
      {"product of 2^31", Header(1 << 16, 1 << 15)},
      {"product beyond 32 bits", Header(0x7FFFFFFF, 0x7FFFFFFF)},
      {"data shorter than announced", WithDoubles(Header(2, 3), 5)},
      {"data one byte short",
       [&] {
         // A correct 1 x 1 file has 16 bytes; this leaves 15, and the next such case makes 17.
         Bytes B = WithDoubles(Header(1, 1), 1);
         B.pop_back();
         return B;
       }()},
      {"data longer than announced", WithDoubles(Header(1, 2), 3)},
      {"one trailing byte",
       [&] {
         Bytes B = WithDoubles(Header(1, 1), 1);
         B.push_back(0);
         return B;
       }()},
      {"zero rows with data", WithDoubles(Header(0, 4), 1)},
      {"rows without columns beyond 2^20", Header((1 << 20) + 1, 0)},
      {"huge row count without columns", Header(0x7FFFFFFF, 0)},
  };
  TempFolder Dir;
  const std::string Path = Dir.File("bad.bin");
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteBytes(Path, C.Content);
    Gridel G(2, 2);
    G(1, 1) = 4;
    testing::internal::CaptureStderr();
    G.Open(Path);
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(G.NRows(), 0);
    EXPECT_EQ(G.NCols(), 0);
    // An empty file is a valid empty grid; every other case names the file.
    if (!C.Content.empty()) {
      // Only the path is looked for, so the wording of the message may change freely.
      EXPECT_NE(Err.find(Path), std::string::npos) << Err;
    }
  }
}

TEST(GridFile, ADirectoryIsNotAGrid) {
  TempFolder Dir;
  Gridel G(1, 1);
  testing::internal::CaptureStderr();
  // On Linux a directory can be opened for reading and fails only at the first read, so a
  // successful open is no proof of a file.
  G.Open(Dir.Path().string());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(G.NRows(), 0);
}

// Random files, some with a plausible header: the reader either rejects the file (empty grid) or,
// exactly when the file is well formed, returns its header's shape and its bytes.
TEST(GridFile, RandomBytesAreReadOnlyWhenWellFormed) {
  TempFolder Dir;
  const std::string Path = Dir.File("fuzz.bin");
  // The fixed seed makes failures repeatable with one standard library; the distributions may give
  // other numbers with another.
  std::mt19937 Rng(20240611u);
  std::uniform_int_distribution<int> Byte(0, 255);
  int WellFormed = 0;
  for (int Round = 0; Round < 3000; ++Round) {
    Bytes B;
    // Kind 0 is pure noise, kind 1 has a header with data of the exact length, and kind 2 misses
    // that length by up to 9 bytes.
    const int Kind = Round % 3;
    if (Kind == 0) {
      const int Len = std::uniform_int_distribution<int>(0, 64)(Rng);
      for (int k = 0; k < Len; ++k) B.push_back(static_cast<unsigned char>(Byte(Rng)));
    } else {
      // Small, possibly negative sizes, with data of about the announced length.
      const std::int32_t R = std::uniform_int_distribution<int>(-2, 5)(Rng);
      const std::int32_t C = std::uniform_int_distribution<int>(-2, 5)(Rng);
      Append(B, R);
      Append(B, C);
      // Both signs are tested because two negative sizes would have a positive product.
      const int Announced = (R > 0 && C > 0) ? 8 * R * C : 0;
      const int Len =
          Kind == 1 ? Announced : Announced + std::uniform_int_distribution<int>(-9, 9)(Rng);
      // Len can be negative, as with 0 announced and an offset of -9; the loop then adds nothing
      // and the 8 header bytes remain.
      for (int k = 0; k < Len; ++k) B.push_back(static_cast<unsigned char>(Byte(Rng)));
    }
    WriteBytes(Path, B);
    Gridel G(1, 1);
    testing::internal::CaptureStderr();
    G.Open(Path);
    testing::internal::GetCapturedStderr();

    bool Valid = false;
    std::int32_t R = 0, C = 0;
    if (B.size() >= 8) {
      std::memcpy(&R, B.data(), 4);
      std::memcpy(&C, B.data() + 4, 4);
      // The signs are checked first, so the product is non-negative when converted to unsigned. It
      // is formed in 64 bits, where even the largest counts fit. A 2 x 3 header demands 8 + 48 =
      // 56 bytes.
      Valid = R >= 0 && C >= 0 && std::int64_t(R) * C < (std::int64_t(1) << 31) &&
              B.size() == 8 + 8 * std::uint64_t(std::int64_t(R) * C);
    }
    if (!Valid) {
      ASSERT_EQ(G.NRows(), 0) << "round " << Round;
      continue;
    }
    ++WellFormed;
    ASSERT_EQ(G.NRows(), R) << "round " << Round;
    // A file of 0 x 4 reads back as 0 x 0, so the columns are compared only when there are rows.
    if (R > 0) {
      ASSERT_EQ(G.NCols(), C) << "round " << Round;
    }
    // Compared as bytes because random data can form a NaN, which never equals itself. In a 2 x 3
    // file, element (1, 2) starts at byte 8 + 8 * 5 = 48.
    for (int i = 0; i < R; ++i)
      for (int j = 0; j < C; ++j)
        ASSERT_EQ(std::memcmp(&G(i, j), B.data() + 8 + 8 * (i * C + j), 8), 0) << "round " << Round;
  }
  // About 670 are expected: kind 1 is valid when both sizes fall in 0 to 5, 36 of 64 pairs or some
  // 560 of its 1000 rounds, and kind 2 adds about 110.
  EXPECT_GT(WellFormed, 500);  // the oracle's accepting side was exercised too
}

TEST(GridFile, WriteFailuresAreReported) {
  TempFolder Dir;
  Gridel G(2, 2);
  testing::internal::CaptureStdout();
  const std::string NoFolder = Dir.File("no-such-folder/g.bin");
  EXPECT_FALSE(G.BinaryWrite(NoFolder));
  // The line comes first, even when the file then cannot be created.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Writing " + NoFolder + " of size 2 x 2\n");
  EXPECT_FALSE(std::filesystem::exists(NoFolder));

  if (std::filesystem::exists("/dev/full")) {
    // Opens fine, every write fails: a file that cannot be fully written.
    testing::internal::CaptureStdout();
    // The 40 bytes can fit in a stream buffer, in which case the error appears only on flush or
    // close; the result has to cover that too.
    EXPECT_FALSE(G.BinaryWrite("/dev/full"));
    testing::internal::GetCapturedStdout();
    // A failed write must not delete or replace the device.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
}

}  // namespace
