// Which files of a folder are its modes, and the refusal of a folder whose mode files are
// damaged, have a gap, or disagree with the record's count.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "GridFile.h"
#include "ModeFiles.h"
#include "TempFolder.h"

namespace {

// Writes a sound 2 x 3 grid of doubles: 56 bytes, an 8-byte header and six 8-byte values, the size
// the expected messages quote. A failed ASSERT leaves only this helper, not the test that calls
// it.
void Grid(const std::string& path) {
  const double v[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(WriteGridFile(path, 2, 3, v));
}

TEST(ModeFiles, NamesAndIndices) {
  EXPECT_EQ(ModeFileIndex("LumOut_0.bin"), 0);
  EXPECT_EQ(ModeFileIndex("LumOut_12.bin"), 12);
  // Near misses give -1 rather than a guessed index: LumOut_01.bin would be a second name for mode
  // 1, and LumOut_1234567890.bin is refused although its number fits a 32-bit int.
  for (const char* other : {"LumOut_.bin", "LumOut_01.bin", "LumOut_1.bin.part", "LumOut_-1.bin",
                            "LumOut_1x.bin", "lumout_1.bin", "LumOut_1234567890.bin", "RbyL.bin"})
    EXPECT_EQ(ModeFileIndex(other), -1) << other;
}

// Each case: the folder's mode files (a name, and what to put there), the record's count if any,
// the files taken and the fault named.
TEST(ModeFiles, SoundListsAndEveryFault) {
  enum Kind { Sound, Short, Huge, Trailing, Folder, Fifo, Empty, OtherName };
  const struct {
    const char* what;
    std::vector<std::pair<int, Kind>> files;
    // A count of N goes with N + 1 files, since the residue, LumOut_0.bin, is not counted: 2 means
    // indices 0 to 2. With no value the files alone decide.
    std::optional<int> recordModes;
    // Files before the first fault stay in the list: with 0, 1 and 3 present it holds two.
    std::size_t taken;
    std::string problem;  // with F for the folder
  } cases[] = {
      {"no record, 0..2", {{0, Sound}, {1, Sound}, {2, Sound}}, {}, 3, ""},
      {"record 2, 0..2", {{0, Sound}, {1, Sound}, {2, Sound}}, 2, 3, ""},
      {"record 0, residue only", {{0, Sound}}, 0, 1, ""},
      {"no record, no modes", {}, {}, 0, ""},
      {"other names are not modes", {{0, Sound}, {1, OtherName}}, {}, 1, ""},
      {"short mode 1",
       {{0, Sound}, {1, Short}, {2, Sound}},
       2,
       1,
       "cannot read mode file F/LumOut_1.bin: 43 bytes where a 2 x 3 grid takes 56"},
      {"huge header",
       {{0, Sound}, {1, Huge}},
       {},
       1,
       "cannot read mode file F/LumOut_1.bin: invalid size 2147483647 x 2147483647"},
      {"trailing bytes",
       {{0, Trailing}},
       {},
       0,
       "cannot read mode file F/LumOut_0.bin: 57 bytes where a 2 x 3 grid takes 56"},
      {"a folder",
       {{0, Sound}, {1, Folder}},
       {},
       1,
       "cannot read mode file F/LumOut_1.bin: is a folder"},
      {"a FIFO",
       {{0, Fifo}},
       {},
       0,
       "cannot read mode file F/LumOut_0.bin: is a FIFO, not a regular file"},
      {"empty", {{0, Empty}}, 0, 0, "cannot read mode file F/LumOut_0.bin: empty file"},
      {"gap",
       {{0, Sound}, {1, Sound}, {3, Sound}},
       {},
       2,
       "mode file F/LumOut_3.bin does not belong to the decomposition: F/LumOut_2.bin is missing "
       "before it"},
      {"beyond the record",
       {{0, Sound}, {1, Sound}, {2, Sound}, {3, Sound}},
       2,
       3,
       "mode file F/LumOut_3.bin does not belong to the decomposition: F/decomposition.txt says "
       "modes = 2, so the mode files are LumOut_0.bin to LumOut_2.bin"},
      {"fewer than the record",
       {{0, Sound}, {1, Sound}},
       2,
       2,
       "mode file F/LumOut_2.bin is missing: F/decomposition.txt says modes = 2, so the mode "
       "files are LumOut_0.bin to LumOut_2.bin"},
      {"record 0, a mode beside the residue",
       {{0, Sound}, {1, Sound}},
       0,
       1,
       "mode file F/LumOut_1.bin does not belong to the decomposition: F/decomposition.txt says "
       "modes = 0, so the mode files are LumOut_0.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string folder = dir.Path().string();
    for (const auto& [index, kind] : c.files) {
      const std::string path = dir.File("LumOut_" + std::to_string(index) + ".bin");
      Grid(path);
      // 43 bytes hold the header, four whole values and 3 bytes of the fifth.
      if (kind == Short) std::filesystem::resize_file(path, 43);
      if (kind == Trailing) std::ofstream(path, std::ios::app) << 'x';
      // Opening without app empties the file, so only these 8 header bytes remain. The expected
      // message names the size and not the missing values; the byte count for such sides would
      // overflow 64 bits.
      if (kind == Huge) {
        const std::int32_t big[2] = {2147483647, 2147483647};
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(big), 8);
      }
      if (kind == Empty) std::ofstream(path, std::ios::trunc);
      // The name has to be free first, because mkfifo fails on an existing path and
      // create_directory cannot replace a file.
      if (kind == Folder || kind == Fifo) std::filesystem::remove(path);
      if (kind == Folder) std::filesystem::create_directory(path);
      if (kind == Fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      }
      // Index 1 now exists only under a name that ModeFileIndex refuses, so the list ends after
      // mode 0 without a fault.
      if (kind == OtherName) std::filesystem::rename(path, dir.File("LumOut_01.bin"));
    }
    // No decomposition.txt is written here; the count comes in as an argument, and the messages
    // only quote the record's path.
    const ModeFileList list = FindModeFiles(DecompositionLayout(folder), c.recordModes);
    EXPECT_EQ(list.Files.size(), c.taken);
    std::string problem = c.problem;
    // Puts the real folder in place of each F that stands before a slash, which leaves the word
    // FIFO alone. The step of folder.size() passes over the inserted path, so an "F/" inside it is
    // not replaced again.
    for (std::size_t at = 0; (at = problem.find("F/", at)) != std::string::npos;
         at += folder.size())
      problem.replace(at, 1, folder);
    EXPECT_EQ(list.Problem, problem);
  }
}

}  // namespace
