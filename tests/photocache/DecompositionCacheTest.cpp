/*
 * Exercises the cache of photo decompositions on real files: when a kept folder is reused or made
 * again, what a cancelled or failed run leaves behind, and which folders go once a byte limit is
 * passed. Pictures written to a temporary folder go to obtain, which returns a folder path, while
 * kept looks one up and gives an empty string when nothing usable is there. The decompositionsRun
 * counter tells reuse from fresh work, and directory listings show what stayed on disk. The size
 * and option helpers are tested without pictures.
 */
#include <Magick++.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "CacheLimit.h"
#include "ContentHash.h"
#include "DecompositionCache.h"
#include "DecompositionRecord.h"
#include "FileContents.h"
#include "ReducedPicture.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Writes the image library's built-in picture source (e.g. "rose:") at size as a PNG.
std::string WritePicture(const TempFolder& dir, const std::string& name, const std::string& source,
                         const std::string& size = "") {
  Magick::Image image(source);
  // The "!" forces the exact size. Without it the aspect ratio would be kept, and the 70 x 46 rose
  // asked for at 1500x100 would come out about 152 x 100.
  if (!size.empty()) image.resize(Magick::Geometry(size + "!"));
  const std::string file = dir.File(name);
  image.write(file);
  return file;
}

// The entries of folder, by name.
std::set<std::string> Entries(const std::string& folder) {
  // Directory order is unspecified, so a sorted set lets a listing be compared with a literal one.
  // The folder must exist, or the iterator throws.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The names that are neither kept folders nor locks: what a run left behind.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> left;
  for (const std::string& name : Entries(folder))
    if (name.rfind(".tmp-", 0) == 0 || name.rfind(".old-", 0) == 0) left.push_back(name);
  return left;
}

class DecompositionCacheTest : public ::testing::Test {
 protected:
  // Runs once before the first test of this suite, ahead of any use of Magick::Image.
  static void SetUpTestSuite() { InitializeImageLibrary(); }

  DecompositionWish Wish(const std::string& photo, int modes = 2) const {
    DecompositionWish wish;
    wish.photo = photo;
    wish.modes = modes;
    wish.threads = 2;
    return wish;
  }

  // Must stay declared before cacheFolder_, whose initializer calls it: members are initialized in
  // declaration order. Each test gets a new fixture and so its own folder.
  TempFolder dir_;
  std::string cacheFolder_ = dir_.File("cache");
};

TEST_F(DecompositionCacheTest, ASecondOpeningLoadsTheKeptFolderWithoutDecomposing) {
  const std::string photo = WritePicture(dir_, "rose.png", "rose:");
  const DecompositionCache cache(cacheFolder_);
  EXPECT_EQ(cache.kept(Wish(photo)), "");
  std::vector<int> reported;
  DecompositionProgress progress;
  progress.report = [&](int done, int fits, double) {
    EXPECT_EQ(fits, 4);
    reported.push_back(done);
  };
  const std::string folder = cache.obtain(Wish(photo), progress);
  EXPECT_EQ(reported, (std::vector<int>{1, 2, 3, 4}));
  // The name joins content hash, mode count and solver. The photo's file name and the thread count
  // have no part in it, which is why the renamed copy below finds the same folder.
  EXPECT_EQ(fs::path(folder).filename().string(), FileContentHash(photo) + "-2m-converged");
  const auto record = ReadDecompositionRecord(folder);
  // ASSERT rather than EXPECT, because the record is dereferenced next and the test must stop if
  // it is absent.
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Modes, 2);
  EXPECT_EQ(record->Size(), std::make_pair(70, 46));
  EXPECT_TRUE(Leftovers(cacheFolder_).empty());

  // The same bytes under another name are the same photo.
  fs::copy_file(photo, dir_.File("copy.png"));
  EXPECT_EQ(cache.obtain(Wish(dir_.File("copy.png"))), folder);
  EXPECT_EQ(cache.kept(Wish(photo)), folder);
  EXPECT_EQ(cache.decompositionsRun(), 1);
  // Another mode count is another folder.
  EXPECT_EQ(cache.kept(Wish(photo, 1)), "");
}

TEST_F(DecompositionCacheTest, AFolderWithoutAWholeRecordIsDecomposedAgain) {
  const std::string photo = WritePicture(dir_, "rose.png", "rose:");
  const DecompositionCache cache(cacheFolder_);
  const std::string folder = cache.obtain(Wish(photo, 1));
  const std::string record = folder + "/decomposition.txt";
  const std::string text = ReadFile(record);
  // An empty record, one cut off in the middle of a line, and one whose mode count of 3
  // contradicts the single mode asked for.
  const std::vector<std::string> spoils = {"", "picture = rose.png\nwid", "modes = 3\n"};
  for (const std::string& spoiled : spoils) {
    SCOPED_TRACE(spoiled);
    // The temporary stream is closed at the end of this statement, so the spoiled text is on disk
    // before kept reads it.
    std::ofstream(record, std::ios::binary | std::ios::trunc) << spoiled;
    EXPECT_EQ(cache.kept(Wish(photo, 1)), "");
    const int before = cache.decompositionsRun();
    EXPECT_EQ(cache.obtain(Wish(photo, 1)), folder);
    EXPECT_EQ(cache.decompositionsRun(), before + 1);
    // Shows that the record was written anew, since none of the spoiled texts says one mode.
    EXPECT_EQ(ReadDecompositionRecord(folder)->Modes, 1);
  }
  // A mode file missing is as bad as the record.
  fs::remove(folder + "/LumOut_1.bin");
  EXPECT_EQ(cache.kept(Wish(photo, 1)), "");
  fs::remove(record);
  EXPECT_EQ(cache.kept(Wish(photo, 1)), "");
  EXPECT_TRUE(Leftovers(cacheFolder_).empty());
}

TEST_F(DecompositionCacheTest, CancellingLeavesNoFolderAndAFailureSaysWhy) {
  const std::string photo = WritePicture(dir_, "rose.png", "rose:");
  const DecompositionCache cache(cacheFolder_);
  std::atomic<bool> cancel{false};
  DecompositionProgress progress;
  progress.cancel = &cancel;
  // Cancels after the first of four fits. A second report would set the flag back to false, so the
  // run has to notice the cancel before another fit is reported.
  progress.report = [&](int done, int, double) { cancel = done == 1; };
  EXPECT_THROW(cache.obtain(Wish(photo), progress), DecompositionCancelled);
  EXPECT_EQ(cache.kept(Wish(photo)), "");
  EXPECT_TRUE(Leftovers(cacheFolder_).empty());
  // Files whose names start with a dot, such as locks, may remain; a kept folder would start with
  // the content hash instead.
  for (const std::string& name : Entries(cacheFolder_)) EXPECT_EQ(name[0], '.') << name;

  std::ofstream(dir_.File("broken.png"), std::ios::binary) << "not a picture";
  try {
    cache.obtain(Wish(dir_.File("broken.png")));
    ADD_FAILURE() << "a broken picture was decomposed";
  } catch (const DecompositionCancelled&) {
    // This handler comes before the runtime_error one so that a cancellation is not taken for a
    // failure, whatever its base class.
    ADD_FAILURE() << "a failure reported as a cancellation";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot decompose " + dir_.File("broken.png"));
  }
  EXPECT_TRUE(Leftovers(cacheFolder_).empty());
  EXPECT_THROW(cache.obtain(Wish(dir_.File("missing.png"))), std::runtime_error);
}

TEST_F(DecompositionCacheTest, ACancelDuringTheFirstFitStopsWithinItWithEitherSolver) {
  // Asked for as the decomposer starts: the run stops inside its first fit, which reports
  // nothing, instead of after it.
  const std::string photo = WritePicture(dir_, "inside.png", "rose:", "300x200");
  const DecompositionCache cache(cacheFolder_);
  int runs = 0;
  for (const char* solver : {"converged", "capped"}) {
    SCOPED_TRACE(solver);
    DecompositionWish wish = Wish(photo);
    wish.solver = solver;
    std::atomic<bool> cancel{false};
    int fitsDone = 0;
    DecompositionProgress progress;
    progress.cancel = &cancel;
    // If this hook were not called, the flag would stay false and obtain would finish without
    // throwing.
    progress.starting = [&] { cancel = true; };
    progress.report = [&](int, int, double) { ++fitsDone; };
    EXPECT_THROW(cache.obtain(wish, progress), DecompositionCancelled);
    EXPECT_EQ(fitsDone, 0);
    // The counter includes cancelled runs, and one cache serves both solvers, so it reaches 1 and
    // then 2.
    EXPECT_EQ(cache.decompositionsRun(), ++runs);
    EXPECT_EQ(cache.kept(wish), "");
    EXPECT_TRUE(Leftovers(cacheFolder_).empty());
    for (const std::string& name : Entries(cacheFolder_)) EXPECT_EQ(name[0], '.') << name;
  }
}

TEST(PreviewWorthIt, WhenTheReducedCopyHasAtMostHalfThePixels) {
  EXPECT_FALSE(PreviewWorthIt(1200, 800));   // the preview's own size
  EXPECT_FALSE(PreviewWorthIt(1697, 1000));  // a copy reduced to 1200 keeps half and a bit
  // The share of pixels kept is (1200 / longest side) squared, without rounding the reduced size.
  // Twice 1200² is 2,880,000, which lies between 1697² = 2,879,809 and 1698² = 2,883,204.
  EXPECT_TRUE(PreviewWorthIt(1698, 1000));
  EXPECT_TRUE(PreviewWorthIt(70, 1800));  // the longest side counts, lying or standing
  EXPECT_TRUE(PreviewWorthIt(4000, 3000));
  EXPECT_FALSE(PreviewWorthIt(0, 0));  // a size the header does not tell
}

TEST_F(DecompositionCacheTest, ThePreviewIsAReducedCopyAndASmallPhotoItsOwnPreview) {
  const std::string wide = WritePicture(dir_, "wide.png", "rose:", "1500x100");
  const DecompositionCache cache(cacheFolder_);
  DecompositionWish preview = Wish(wide, 1);
  // This flag alone asks for the reduced copy: at 1500 x 100 the copy keeps 64% of the pixels,
  // more than the half PreviewWorthIt allows.
  preview.preview = true;
  const std::string folder = cache.obtain(preview);
  EXPECT_EQ(fs::path(folder).filename().string(), FileContentHash(wide) + "-1m-converged-preview");
  // The longest side goes from 1500 to 1200, a factor of 0.8, so the height of 100 becomes 80. The
  // folder name still carries the hash of the original photo.
  EXPECT_EQ(ReadDecompositionRecord(folder)->Size(), std::make_pair(1200, 80));
  EXPECT_TRUE(Leftovers(cacheFolder_).empty());
  // A copy written for a picture that already fits would only cost time.
  EXPECT_FALSE(WriteReducedPicture(WritePicture(dir_, "rose.png", "rose:"), dir_.File("r.miff")));
  EXPECT_FALSE(fs::exists(dir_.File("r.miff")));
}

TEST_F(DecompositionCacheTest, TheLimitRemovesTheLeastRecentlyUsedFoldersAndClearRemovesAll) {
  fs::create_directories(cacheFolder_);
  const auto now = fs::file_time_type::clock::now();
  // Three folders of 1000 bytes, used 3, 2 and 1 hours ago.
  for (int age = 3; age >= 1; --age) {
    const std::string folder = cacheFolder_ + "/f" + std::to_string(age);
    fs::create_directory(folder);
    std::ofstream(folder + "/LumOut_0.bin", std::ios::binary) << std::string(1000, 'x');
    // Has to follow the writing of the file, because creating an entry updates the folder's own
    // modification time, which stands for its last use here.
    fs::last_write_time(folder, now - std::chrono::hours(age));
  }
  // What a process that is gone left behind goes too; this process's own stays.
  fs::create_directory(cacheFolder_ + "/.tmp-999999999-0-f9");
  fs::create_directory(cacheFolder_ + "/.tmp-" + std::to_string(getpid()) + "-0-f8");
  EXPECT_EQ(DecompositionCache(cacheFolder_).bytes(), 3000u);

  // The three folders hold 3000 bytes; dropping the oldest, f3, leaves 2000, which fits in 2500.
  DecompositionCache(cacheFolder_, 2500).trim();
  EXPECT_EQ(Entries(cacheFolder_),
            (std::set<std::string>{"f1", "f2", ".tmp-" + std::to_string(getpid()) + "-0-f8"}));
  // The folder in use stays even when it is the oldest.
  DecompositionCache(cacheFolder_, 1000).trim(cacheFolder_ + "/f2");
  // With a limit of 1000 one of the two folders must go. f2 is older but was passed to trim as in
  // use, so f1 is removed instead.
  EXPECT_TRUE(fs::exists(cacheFolder_ + "/f2"));
  EXPECT_FALSE(fs::exists(cacheFolder_ + "/f1"));
  // Trimming left this one in place, so it is removed by hand to let the check below bear on clear
  // alone.
  fs::remove(cacheFolder_ + "/.tmp-" + std::to_string(getpid()) + "-0-f8");
  DecompositionCache(cacheFolder_).clear();
  EXPECT_TRUE(Entries(cacheFolder_).empty());
}

TEST(PhotoOptions, SizesModeCountsAndSolversAreReadOrRefused) {
  // Suffixes are decimal multiples, G being 10^9 and T 10^12. Case, surrounding spaces and a
  // trailing B do not matter.
  EXPECT_EQ(ParseByteSize("20G"), 20000000000ULL);
  EXPECT_EQ(ParseByteSize(" 1.5t "), 1500000000000ULL);
  EXPECT_EQ(ParseByteSize("500MB"), 500000000ULL);
  EXPECT_EQ(ParseByteSize("4096"), 4096ULL);
  // 1e400 is beyond the range of a double, and "nan" is a word that standard number parsers
  // accept, so both need refusing explicitly or by a range check.
  for (const char* bad : {"", "G", "-1G", "20X", "1e400", "20 G G", "nan"})
    EXPECT_FALSE(ParseByteSize(bad)) << bad;

  EXPECT_EQ(PhotoWish("p.jpg", "7", "capped").modes, 7);
  // The message repeats the text as typed, even when empty, and trailing characters as in "4x" are
  // refused rather than ignored.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"0", "--modes 0: not a whole number from 1 to 30"},
      {"31", "--modes 31: not a whole number from 1 to 30"},
      {"4x", "--modes 4x: not a whole number from 1 to 30"},
      {"", "--modes : not a whole number from 1 to 30"}};
  for (const auto& [modes, message] : refused) {
    try {
      PhotoWish("p.jpg", modes, "capped");
      ADD_FAILURE() << modes;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  EXPECT_THROW(PhotoWish("p.jpg", "4", "fast"), std::runtime_error);
  // The chooser's range: the last window still fits in the shorter side.
  EXPECT_EQ(LargestModesFor(70, 46), 5);
  // The expected values equal the largest n for which 2^n is no more than the shorter side: 32 for
  // 46, 2048 for 3000 and 2 for 2.
  EXPECT_EQ(LargestModesFor(4000, 3000), 11);
  EXPECT_EQ(LargestModesFor(3, 2), 1);
}

TEST(PhotoOptions, TheLimitComesFromTheOptionThenTheConfigurationThenTheDefault) {
  const TempFolder dir;
  const std::string conf = dir.File("kalvo.conf");
  // The configuration file has not been written yet; its absence means the default, not an error.
  EXPECT_EQ(CacheLimit("", conf), kDefaultCacheLimit);
  std::ofstream(conf) << "# kept decompositions\ncache-limit = 5G\n";
  EXPECT_EQ(CacheLimit("", conf), 5000000000ULL);
  EXPECT_EQ(CacheLimit("1M", conf), 1000000ULL);
  std::ofstream(conf, std::ios::trunc) << "\ncache-limit = lots\n";
  try {
    CacheLimit("", conf);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), conf + ", line 2: cache-limit lots is not a size");
  }
  EXPECT_THROW(CacheLimit("big", conf), std::runtime_error);
}

}  // namespace
