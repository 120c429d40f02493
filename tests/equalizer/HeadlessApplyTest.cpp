// Kalvo -o as a process without a display: every format read back with ImageMagick and OpenEXR
// and compared with the window's recomposition quantized; settings files made and applied;
// each refusal with its message, status 1 and no file left behind.
#include <Magick++.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>  // unsetenv
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DecompositionFiles.h"
#include "ExrRead.h"
#include "FileContents.h"
#include "Gridel.h"
#include "Recompose.h"
#include "RunProgram.h"
#include "SoftClip.h"
#include "SpoiledGrids.h"
#include "TempFolder.h"
#include "WindowGrids.h"

namespace {

// The two sizes differ so that swapped rows and columns show up. Expected texts below have them
// written out: "9 x 6" for pictures (width first), "6 x 9" for grids, and 440 bytes for a grid
// file, which is two 4-byte sizes plus 54 doubles of 8 bytes. Change them together.
const int kRows = 6;
const int kCols = 9;

// Each test gets its own temporary folder with a decomposition of three modes in BinData. Run
// starts the program there, and Window computes the expected picture from the same grid files in
// this process, so a test compares the program's file with values that never went through a
// picture format. Paths given to the program are relative to that folder, which is why "BinData"
// and data_ name the same place.
class HeadlessApply : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.File("BinData");
    std::filesystem::create_directory(data_);
    Write(3, data_);
  }

  // Ratios around 1 and modes that drive some pixels beyond white.
  void Write(int modes, const std::string& folder) {
    // The ratio lambda gets channel, row and column: channel 1 at row 2, column 3 gives (14 + 9 +
    // 1) % 11 = 2, so 0.6 + 0.2 + 0.06 = 0.86. Values run from 0.6 to 1.3. A failed ASSERT only
    // returns from Write, but as SetUp is the caller, GoogleTest then skips the test body.
    ASSERT_TRUE(WriteDecompositionFiles(
        folder, kRows, kCols, modes,
        [](int c, int r, int j) { return 0.6 + 0.2 * c + 0.03 * ((r * 7 + j * 3 + c) % 11); },
        [modes](int k, int r, int j) {
          // The last mode is shifted down by 0.2, so its gain changes the overall brightness as
          // well as the detail.
          return (k == modes - 1 ? -0.2 : 0.0) + 0.31 * std::sin(1.7 * r + 0.9 * j + k);
        }));
    // The count in the record is one less than the number of mode files: 3 here is written as
    // "modes = 2", meaning LumOut_0.bin to LumOut_2.bin. A settings file for the same
    // decomposition says "modes = 3".
    ASSERT_TRUE(WriteDecompositionRecord(folder, kRows, kCols, modes));
  }

  // The window's picture for these gains: its loading, its recomposition.
  std::vector<float> Window(const std::vector<float>& gains, bool av, float gamma,
                            int show = ShowEqualized) {
    // Owns the arrays that the input struct only points to, so it has to live until Recompose has
    // returned. Growing the vector moves the owners, not the arrays, and the pointers already
    // taken stay good.
    std::vector<std::unique_ptr<float[]>> keep;
    RecomposeInput in;
    // Counts the modes by reading until a file gives a grid with no columns, which is what a
    // missing file gives. The mode files must therefore be numbered without a gap.
    for (int k = 0;; ++k) {
      const Gridel m(data_ + "/LumOut_" + std::to_string(k) + ".bin");
      if (m.NCols() == 0) break;
      keep.push_back(getData(m));
      in.modes.push_back(keep.back().get());
    }
    for (int c = 0; c < 3; ++c) {
      // Adding the letter works because the left side is already a std::string. Starting with
      // "RGB"[c] + "byL.bin" would be pointer arithmetic instead.
      keep.push_back(getData(Gridel(data_ + "/" + "RGB"[c] + "byL.bin")));
      in.ratios[c] = keep.back().get();
    }
    in.n = kRows * kCols;
    // Four floats per pixel, bottom row first, though the tests compare only the three colour
    // channels. Gains are passed in full here; where a command line gives fewer, the test writes
    // out the 1 that the program fills in.
    std::vector<float> pix(4 * in.n);
    Recompose(in, gains, av, gamma, show, pix.data());
    return pix;
  }

  // Kalvo in the test's folder (main has removed DISPLAY from the environment).
  RunResult Run(const std::vector<std::string>& args) {
    return RunIn(dir_.Path(), KALVO_BIN, args);
  }

  std::set<std::string> Files() const {
    // A set, because the directory iterator gives names in no fixed order. Only direct children
    // are listed, by name: a changed file, or a new one inside BinData, does not show here.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
      names.insert(e.path().filename().string());
    return names;
  }

  // The message is the whole of standard error, with the "Kalvo: " prefix and the final newline,
  // since ExpectRefused compares for equality.
  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };

  // Each command line ends with status 1 and its message on standard error, and leaves the
  // folder's files as they were.
  void ExpectRefused(const std::vector<Refusal>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.args));
      // Taken anew for each case, so files the test itself made beforehand are allowed and a
      // leftover is blamed on the command line that left it.
      const auto before = Files();
      const RunResult r = Run(c.args);
      EXPECT_EQ(r.Status, 1);
      EXPECT_EQ(r.Err, c.message);
      EXPECT_EQ(Files(), before);
    }
  }

  TempFolder dir_;
  std::string data_;
};

// The reference quantization: clamp to 0..1, scale, round to nearest with halves away from zero.
// At 8 bits 0.5 gives 127.5 and so 128, and 1.3 gives 255. A depth other than 16 counts as 8.
unsigned Level(float v, int depth) {
  const double c = std::min(1.0, std::max(0.0, static_cast<double>(v)));
  return static_cast<unsigned>(std::lround(c * (depth == 16 ? 65535 : 255)));
}

TEST_F(HeadlessApply, EveryFormatHoldsTheWindowsRecompositionQuantized) {
  // Has to match the -c list in the arguments below, as Window takes these numbers directly.
  const std::vector<float> gains = {1.5f, -0.5f, 1.0f};
  const struct {
    std::string file;
    int depth;
    bool linear;
    std::string magick;
  } cases[] = {
      {"a.png", 8, false, "PNG"},    {"b.png", 16, false, "PNG"}, {"c.tif", 8, false, "TIFF"},
      {"d.tiff", 16, false, "TIFF"}, {"e.tif", 16, true, "TIFF"}, {"f.jpg", 8, false, "JPEG"},
      {"g.JPEG", 8, false, "JPEG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {
        "-p", data_, "-o", c.file, "-c", "1.5,-0.5,1", "-m", "--depth", std::to_string(c.depth)};
    if (c.linear) args.push_back("--linear");
    // Full quality keeps the JPEG error small enough for the tolerance at the end of the loop.
    if (c.magick == "JPEG") args.insert(args.end(), {"--quality", "100"});
    const RunResult o = Run(args);
    ASSERT_EQ(o.Status, 0) << o.Err;
    EXPECT_EQ(o.Err, "");
    // With --linear the expected values skip the 1/2.2 encoding, so gamma 1 is asked for. The true
    // stands for -m on the command line.
    const std::vector<float> pix = Window(gains, true, c.linear ? 1.0f : 2.2f);
    // Counts pixels, not samples: a pixel with two channels above 1 adds one. The sum must equal
    // the number the program prints.
    std::size_t white = 0;
    for (std::size_t p = 0; p < pix.size() / 4; ++p)
      white += pix[4 * p] > 1 || pix[4 * p + 1] > 1 || pix[4 * p + 2] > 1;
    // Without a clipped pixel the clamping would go untested, so the data must provide at least
    // one.
    ASSERT_GT(white, 0u);
    const int bits = c.magick == "JPEG" ? 8 : c.depth;
    EXPECT_EQ(o.Out, "Wrote " + c.file + ": 9 x 6, " + c.magick + ", " + std::to_string(bits) +
                         " bits per channel, " +
                         (c.linear ? "linear values (gamma 1)" : "gamma-encoded (gamma 1/2.2)") +
                         "\nClipped pixels: " + std::to_string(white) + " at white, 0 at black\n");
    Magick::Image img(dir_.File(c.file));
    EXPECT_EQ(img.magick(), c.magick);
    ASSERT_EQ(img.columns(), std::size_t(kCols));
    ASSERT_EQ(img.rows(), std::size_t(kRows));
    EXPECT_EQ(img.depth(), std::size_t(bits));
    std::vector<std::uint16_t> s(3 * kRows * kCols);
    // ImageMagick hands out every depth on the 16-bit scale, where an 8-bit level L arrives as 257
    // * L (255 becomes 65535). That is the reason for the factors of 257 below.
    img.write(0, 0, kCols, kRows, "RGB", Magick::ShortPixel, s.data());
    int worst = 0;
    bool beyond8 = false;
    for (int r = 0; r < kRows; ++r)
      for (int j = 0; j < kCols; ++j)
        for (int ch = 0; ch < 3; ++ch) {
          // File row r (top first) is buffer row kRows - 1 - r.
          const unsigned want = Level(pix[4 * ((kRows - 1 - r) * kCols + j) + ch], bits);
          // The file has three samples per pixel and the buffer four, with the rows reversed. For
          // r = 0, j = 2, ch = 1 this is s[7], and the wanted level comes from pix[4 * (5 * 9 + 2)
          // + 1] = pix[189].
          const unsigned got = s[3 * (r * kCols + j) + ch];
          beyond8 = beyond8 || got % 257 != 0;
          if (c.magick == "JPEG") {
            // JPEG is lossy, so only the largest distance in 8-bit levels is kept, to be checked
            // once after the loops.
            worst = std::max(worst, std::abs(int(got / 257) - int(want)));
          } else {
            EXPECT_EQ(got, bits == 16 ? want : 257 * want) << r << " " << j << " " << ch;
          }
        }
    EXPECT_EQ(beyond8, bits == 16);  // 16-bit files hold 16 bits, not 8 stretched
    EXPECT_LE(worst, 12);
  }
  // The exact set also shows that successful runs leave no temporary or extra file beside the
  // pictures.
  EXPECT_EQ(Files(), (std::set<std::string>{"BinData", "a.png", "b.png", "c.tif", "d.tiff", "e.tif",
                                            "f.jpg", "g.JPEG"}));
}

// --soft-clip: the window's picture through the soft clip, in the file and in its settings; the
// middle tones are those of the hard clip, the extreme levels gone.
TEST_F(HeadlessApply, SoftClipRollsOffTheEndsAndLeavesTheMiddle) {
  // The same gains without the soft clip, as the reference for the middle tones.
  ASSERT_EQ(Run({"-p", data_, "-o", "hard.png", "-c", "3,1,1"}).Status, 0);
  const RunResult o = Run(
      {"-p", data_, "-o", "soft.png", "-c", "3,1,1", "--soft-clip", "--save-settings", "s.kalvo"});
  ASSERT_EQ(o.Status, 0) << o.Err;
  // The newlines on both sides make sure that it is a whole line of the settings file.
  EXPECT_NE(ReadFile(dir_.File("s.kalvo")).find("\nsoft-clip = true\n"), std::string::npos);
  // Applies the saved file without --soft-clip on the command line, so equal bytes prove that the
  // setting came from the file.
  ASSERT_EQ(Run({"-p", data_, "-o", "again.png", "-s", "s.kalvo"}).Status, 0);
  EXPECT_EQ(ReadFile(dir_.File("again.png")), ReadFile(dir_.File("soft.png")));
  EXPECT_NE(o.Out.find("\nClipped pixels: 0 at white, 0 at black\n"), std::string::npos) << o.Out;

  std::vector<float> pix = Window({3, 1, 1}, false, 2.2f);
  // Works in place on the gamma-encoded values, before Level quantizes them; the program's file
  // has to agree with that order.
  SoftClipPixels(pix.size() / 4, pix.data());
  std::vector<std::uint16_t> hard(3 * kRows * kCols), soft(hard.size());
  Magick::Image(dir_.File("hard.png"))
      .write(0, 0, kCols, kRows, "RGB", Magick::ShortPixel, hard.data());
  Magick::Image(dir_.File("soft.png"))
      .write(0, 0, kCols, kRows, "RGB", Magick::ShortPixel, soft.data());
  int hardWhite = 0, middle = 0;
  for (int r = 0; r < kRows; ++r)
    for (int j = 0; j < kCols; ++j)
      for (int ch = 0; ch < 3; ++ch) {
        const std::size_t i = 3 * (r * kCols + j) + ch;
        // Neither run gives --depth, and the samples are expected to be 8-bit levels stretched to
        // 16 bits.
        EXPECT_EQ(soft[i], 257 * Level(pix[4 * ((kRows - 1 - r) * kCols + j) + ch], 8));
        EXPECT_NE(soft[i], 0);
        EXPECT_NE(soft[i], 65535);
        hardWhite += hard[i] == 65535;
        // Levels 64 to 191 of the hard-clipped picture, taken as the part that the soft clip must
        // not change by even one level.
        if (hard[i] >= 257 * 64 && hard[i] <= 257 * 191) {
          ++middle;
          EXPECT_EQ(soft[i], hard[i]);
        }
      }
  // These two counts keep the test from passing on data with no clipped sample or no middle tone,
  // where the comparisons above would prove nothing.
  EXPECT_GT(hardWhite, 0);
  EXPECT_GT(middle, 0);
}

// EXR readers take values as linear: an EXR holds the window's values before the 1/2.2 step,
// not clamped, with or without --linear, and says they are sRGB's primaries.
TEST_F(HeadlessApply, ExrHoldsTheWindowsLinearValuesWithSRGBChromaticities) {
  const RunResult o = Run({"-p", data_, "-o", "a.exr", "-c", "2,0.25"});
  ASSERT_EQ(o.Status, 0) << o.Err;
  // Only the first line is compared; the clip counts that follow are left to other tests.
  EXPECT_EQ(o.Out.substr(0, o.Out.find('\n')),
            "Wrote a.exr: 9 x 6, EXR, half-float, linear values (gamma 1)");
  ASSERT_EQ(Run({"-p", data_, "-o", "lin.exr", "-c", "2,0.25", "--linear"}).Status, 0);
  EXPECT_EQ(ReadFile(dir_.File("a.exr")), ReadFile(dir_.File("lin.exr")));
  const ExrPicture p = ReadExr(dir_.File("lin.exr"));
  // The third gain is the 1 that the program uses for a mode not named in "-c 2,0.25".
  const std::vector<float> lin = Window({2.0f, 0.25f, 1.0f}, false, 1.0f);
  bool above = false;
  for (int r = 0; r < kRows; ++r)
    for (int j = 0; j < kCols; ++j) {
      const float* b = &lin[4 * ((kRows - 1 - r) * kCols + j)];
      // EXR stores half floats, so the expected value is rounded to half as well and the bits are
      // compared, which needs no tolerance.
      EXPECT_EQ(p.At(r, j).r.bits(), half(b[0]).bits());
      EXPECT_EQ(p.At(r, j).b.bits(), half(b[2]).bits());
      above = above || b[0] > 1;
    }
  // At least one red value must exceed 1, otherwise a clamped file would pass too.
  EXPECT_TRUE(above);
  const Imf::RgbaInputFile file(dir_.File("a.exr").c_str());
  ASSERT_TRUE(Imf::hasChromaticities(file.header()));
  const Imf::Chromaticities c = Imf::chromaticities(file.header());
  const Imf::Chromaticities srgb;  // Rec. 709 primaries, D65
  EXPECT_EQ(c.red, srgb.red);
  EXPECT_EQ(c.green, srgb.green);
  EXPECT_EQ(c.blue, srgb.blue);
  EXPECT_EQ(c.white, srgb.white);
}

// A record saying the modes are linear is said as the window says it; the picture is made all
// the same, exactly as without the record.
TEST_F(HeadlessApply, ALinearDomainRecordIsSaidOnStandardError) {
  ASSERT_EQ(Run({"-p", data_, "-o", "plain.png"}).Status, 0);
  // The temporary stream replaces the old record and is closed at the end of the statement, so the
  // text is on disk before the program starts. A named stream would have to be closed first.
  std::ofstream(data_ + "/decomposition.txt") << "picture = p.png\nmodes = 2\ndomain = linear\n";
  const RunResult o = Run({"-p", data_, "-o", "lin.png"});
  ASSERT_EQ(o.Status, 0) << o.Err;
  // The warning names the folder by its absolute path with links resolved, so the test resolves
  // data_ in the same way; a temporary folder may lie behind a link.
  EXPECT_EQ(o.Err, "Kalvo: warning: " + std::filesystem::canonical(data_).string() +
                       "/decomposition.txt says domain = linear, but the equalizer recomposes the "
                       "modes as log luminance: the picture made is not the decomposed one\n");
  EXPECT_EQ(ReadFile(dir_.File("lin.png")), ReadFile(dir_.File("plain.png")));
  // The folder as the window names it: absolute, whichever way it was given.
  EXPECT_EQ(Run({"-p", "BinData/", "-o", "lin2.png"}).Err, o.Err);
  // The same record with only the domain changed: the silence shows that the value caused the
  // warning, not the rewritten file.
  std::ofstream(data_ + "/decomposition.txt") << "picture = p.png\nmodes = 2\ndomain = log\n";
  EXPECT_EQ(Run({"-p", data_, "-o", "log.png"}).Err, "");
}

// Sifra writes its record last: grid files without one are an incomplete run (or an older
// decomposition). That is said; the picture is made all the same, and standard output and the
// status are those of a folder with a record.
TEST_F(HeadlessApply, AFolderWithoutARecordIsSaidOnStandardError) {
  // The reference run, with the record that SetUp wrote: no warning, and the output and picture to
  // compare with.
  const RunResult with = Run({"-p", data_, "-o", "with.png"});
  ASSERT_EQ(with.Status, 0) << with.Err;
  EXPECT_EQ(with.Err, "");
  std::filesystem::remove(data_ + "/decomposition.txt");
  const RunResult o = Run({"-p", "BinData/", "-o", "without.png"});
  ASSERT_EQ(o.Status, 0) << o.Err;
  EXPECT_EQ(o.Err, "Kalvo: warning: no decomposition.txt in " +
                       std::filesystem::canonical(data_).string() +
                       ", the record of a completed Sifra run: the decomposition may be "
                       "incomplete (a run that failed or was killed) or made by an earlier "
                       "version of Sifra\n");
  // The outputs differ only in the file name, so everything from the first colon on is taken from
  // the reference run.
  EXPECT_EQ(o.Out, "Wrote without.png" + with.Out.substr(with.Out.find(':')));
  EXPECT_EQ(ReadFile(dir_.File("without.png")), ReadFile(dir_.File("with.png")));
  // Saving settings only says it too.
  const RunResult saved = Run({"-p", data_, "--save-settings", "s.kalvo"});
  EXPECT_EQ(saved.Status, 0);
  EXPECT_EQ(saved.Err, o.Err);
}

TEST_F(HeadlessApply, SavedSettingsAppliedGiveTheSameFile) {
  RunResult o = Run({"-p", data_, "-c", "1.25,0.1,-1", "-m", "--save-settings", "s.kalvo"});
  ASSERT_EQ(o.Status, 0) << o.Err;
  EXPECT_EQ(o.Out, "Wrote s.kalvo\n");
  // The whole file is compared, so its order of lines, its number format and the absolute
  // decomposition path are all fixed here. A new key in the settings changes this text.
  EXPECT_EQ(ReadFile(dir_.File("s.kalvo")),
            "# Kalvo equalizer settings\nformat = 1\nmodes = 3\ngains = 1.25, 0.1, -1\n"
            "around-mean = true\nshow = equalized\ndecomposition = " +
                std::filesystem::canonical(data_).string() + "\n");
  ASSERT_EQ(Run({"-p", data_, "-o", "direct.png", "-c", "1.25,0.1,-1", "-m"}).Status, 0);
  ASSERT_EQ(Run({"-p", data_, "-o", "applied.png", "-s", "s.kalvo"}).Status, 0);
  EXPECT_EQ(ReadFile(dir_.File("applied.png")), ReadFile(dir_.File("direct.png")));
  // -c wins over the file's gains (the rest at 1); -m is the file's.
  ASSERT_EQ(Run({"-p", data_, "-o", "over.png", "-s", "s.kalvo", "-c", "2"}).Status, 0);
  // Spells out the expected mix: the given 2, then 1 and 1 rather than the 0.1 and -1 of the file,
  // with -m stated because the file has around-mean = true.
  ASSERT_EQ(Run({"-p", data_, "-o", "over2.png", "-c", "2,1,1", "-m"}).Status, 0);
  EXPECT_EQ(ReadFile(dir_.File("over.png")), ReadFile(dir_.File("over2.png")));
  // A list that starts with a minus sign goes after "--".
  ASSERT_EQ(Run({"-p", data_, "-o", "neg.png", "-c", "--", "-1,0.5"}).Status, 0);
  // The leading space is the other way to pass such a list: the argument no longer starts with a
  // minus sign, so it is not taken for an option.
  ASSERT_EQ(Run({"-p", data_, "-o", "neg2.png", "-c", " -1,0.5"}).Status, 0);
  EXPECT_EQ(ReadFile(dir_.File("neg.png")), ReadFile(dir_.File("neg2.png")));
  // Settings for two modes on a decomposition of three: what fits, and a note.
  std::ofstream(dir_.File("two.kalvo")) << "format = 1\nmodes = 2\ngains = 1.25, 0.1\n";
  // Settings for fewer modes are adapted, with a note on standard output, unlike a -c list with
  // too many gains, which the next test expects to be refused.
  o = Run({"-p", data_, "-o", "fit.png", "-s", "two.kalvo", "-m"});
  ASSERT_EQ(o.Status, 0) << o.Err;
  EXPECT_EQ(
      o.Out.substr(0, o.Out.find('\n')),
      "two.kalvo: the settings are for 2 modes, the decomposition has 3: mode 2 keeps gain 1");
  ASSERT_EQ(Run({"-p", data_, "-o", "fit2.png", "-c", "1.25,0.1,1", "-m"}).Status, 0);
  EXPECT_EQ(ReadFile(dir_.File("fit.png")), ReadFile(dir_.File("fit2.png")));
  // What the window showed is part of the settings.
  std::ofstream(dir_.File("lum.kalvo"))
      << "format = 1\nmodes = 3\ngains = 1, 2, 1\nshow = luminance\n";
  ASSERT_EQ(Run({"-p", data_, "-o", "lum.exr", "-s", "lum.kalvo"}).Status, 0);
  // An EXR holds linear values, hence gamma 1. The settings file has no around-mean line, and that
  // is expected to act as false.
  const std::vector<float> lum = Window({1.0f, 2.0f, 1.0f}, false, 1.0f, ShowLuminance);
  const ExrPicture p = ReadExr(dir_.File("lum.exr"));
  for (int r = 0; r < kRows; ++r)
    for (int j = 0; j < kCols; ++j)
      for (int ch = 0; ch < 3; ++ch) {
        const half v = ch == 0 ? p.At(r, j).r : ch == 1 ? p.At(r, j).g : p.At(r, j).b;
        ASSERT_EQ(v.bits(), half(lum[4 * ((kRows - 1 - r) * kCols + j) + ch]).bits());
      }
}

TEST_F(HeadlessApply, BadInputIsRefusedWithStatus1AndLeavesNoFile) {
  // Made before ExpectRefused lists the folder, so these helpers are not taken for files left
  // behind.
  std::ofstream(dir_.File("photo.kalvo")) << "\x89PNG\r\n";
  std::filesystem::create_directory(dir_.File("empty"));
  const std::string o = "out.png";
  // Each command line has one fault, and the texts name the option or file as it was typed. The
  // last two are faults of combination: an option that needs an output which was not asked for.
  ExpectRefused({
      {{"-p", "nowhere", "-o", o},
       "Kalvo: cannot read decomposition folder nowhere: No such file or directory\n"},
      {{"-p", "empty", "-o", o},
       "Kalvo: cannot read grid file empty/RbyL.bin: No such file or directory\n"},
      {{"-p", data_, "-o", o, "-s", "photo.kalvo"},
       "Kalvo: photo.kalvo is not a Kalvo settings file\n"},
      {{"-p", data_, "-o", o, "-s", "none.kalvo"}, "Kalvo: cannot read settings file none.kalvo\n"},
      {{"-p", data_, "-o", o, "-c", "1,one"}, "Kalvo: -c 1,one: \"one\" is not a number\n"},
      {{"-p", data_, "-o", o, "-c", "1,2,3,4"},
       "Kalvo: -c 1,2,3,4: 4 gains for a decomposition of 3 modes\n"},
      {{"-p", data_, "-o", "no folder/out.png"},
       "Kalvo: cannot write no folder/out.png: No such file or directory\n"},
      {{"-p", data_, "-o", "no folder/out.exr"},
       "Kalvo: cannot write no folder/out.exr: No such file or directory\n"},
      {{"-p", data_, "-o", "out.gif"},
       "Kalvo: out.gif: unknown picture format (the name must end in .png, .tif, .tiff, .jpg, "
       ".jpeg or .exr)\n"},
      {{"-p", data_, "-o", o, "--linear"},
       "Kalvo: --linear: linear values are written to EXR and TIFF files only, not out.png\n"},
      {{"-p", data_, "-o", o, "--depth", "12"}, "Kalvo: --depth 12: must be 8 or 16\n"},
      {{"-p", data_, "-o", "a.jpg", "--quality", "101"},
       "Kalvo: --quality 101: must be 1 to 100\n"},
      {{"-p", data_, "-o", "a.jpg", "--quality", "high"},
       "Kalvo: --quality high: not a whole number\n"},
      {{"-p", data_, "-o", o, "--save-settings", "no folder/s.kalvo"},
       "Kalvo: cannot write no folder/s.kalvo: No such file or directory\n"},
      {{"-p", data_, "-c", "1"}, "Kalvo: -c/--coefficients needs -o or --save-settings\n"},
      {{"-p", data_, "--save-settings", "s.kalvo", "--depth", "16"}, "Kalvo: --depth needs -o\n"},
  });
}

// Grids no decomposition writes, and gains beyond the sliders: refused like the window refuses
// them, before anything is written. Each case spoils one element (row 1, column 3) of one file
// of a copy of the decomposition.
TEST_F(HeadlessApply, HostileGridsAndGainsAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const SpoiledElement grids[] = {
      {"LumOut_1.bin", std::numeric_limits<double>::quiet_NaN(), "NaN, not a finite number"},
      {"LumOut_2.bin", kSignallingNaN, "a signalling NaN, not a finite number"},
      {"LumOut_0.bin", -inf, "-infinity, not a finite number"},
      {"GbyL.bin", inf, "+infinity, not a finite number"},
      {"LumOut_0.bin", 2e38, "2e+38, beyond the largest magnitude the equalizer takes (1e+20)"},
      {"BbyL.bin", -0.5, "-0.5, and a colour ratio cannot be negative"},
  };
  const std::string bad = dir_.File("bad");
  for (const auto& g : grids) {
    SCOPED_TRACE(g.File + (" " + g.Fault));
    // A fresh copy for each case, so that only one element is bad at a time and an earlier fault
    // cannot be the one reported.
    std::filesystem::remove_all(bad);
    std::filesystem::copy(data_, bad);
    // Checked, because an element that was not spoiled would make the refusal below fail for a
    // misleading reason.
    ASSERT_TRUE(SpoilElement(bad + "/" + g.File, g.Value));
    ExpectRefused({{{"-p", "bad", "-o", "out.png"},
                    "Kalvo: cannot load bad/" + std::string(g.File) +
                        ": the element at row 1, column 3 is " + g.Fault + ".\n"}});
  }
  std::filesystem::remove_all(bad);

  // A gain of 4 in an otherwise valid file, to show that the slider range also holds for settings
  // read with -s.
  std::ofstream(dir_.File("wide.kalvo")) << "# Kalvo equalizer settings\nformat = 1\nmodes = 3\n"
                                            "gains = 1, 4, 1\n";
  // Modes are numbered from 0 in these messages: in "1,3.5" the 3.5 belongs to mode 1. The last
  // case has no -o, so the range is checked for saving settings as well.
  ExpectRefused({
      {{"-p", data_, "-o", "out.png", "-c", "1,3.5"},
       "Kalvo: -c 1,3.5: the gain 3.5 of mode 1 is outside the sliders' range, -1 to 3\n"},
      {{"-p", data_, "-o", "out.png", "-c", "1,-1.25"},
       "Kalvo: -c 1,-1.25: the gain -1.25 of mode 1 is outside the sliders' range, -1 to 3\n"},
      {{"-p", data_, "-o", "out.png", "-c", "1,1,1e30"},
       "Kalvo: -c 1,1,1e30: the gain 1e+30 of mode 2 is outside the sliders' range, -1 to 3\n"},
      {{"-p", data_, "-o", "out.png", "-s", "wide.kalvo"},
       "Kalvo: wide.kalvo: the gain 4 of mode 1 is outside the sliders' range, -1 to 3\n"},
      {{"-p", data_, "--save-settings", "s.kalvo", "-c", "9"},
       "Kalvo: -c 9: the gain 9 of mode 0 is outside the sliders' range, -1 to 3\n"},
  });
  // The range itself is accepted.
  EXPECT_EQ(Run({"-p", data_, "-o", "ends.png", "-c", "3,-1,3", "-m"}).Status, 0);
}

// Mode files that are damaged, missing, stray or not files at all: the folder is refused with
// the file and what is wrong, never recomposed from the modes before the fault (status 0 and a
// wrong picture). A FIFO is refused without being opened (opening it would wait for a writer).
TEST_F(HeadlessApply, DamagedMissingAndStrayModeFilesAreRefused) {
  const std::string bad = dir_.File("bad");
  // Overwrites the first eight bytes, rows then columns, and leaves the rest. Opening for both
  // reading and writing keeps the contents; an output stream alone would empty the file and test
  // something else.
  const auto header = [](const std::string& path, std::int32_t rows, std::int32_t cols) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.write(reinterpret_cast<const char*>(&rows), 4);
    f.write(reinterpret_cast<const char*>(&cols), 4);
  };
  const std::string says =
      "bad/decomposition.txt says modes = 2, so the mode files are "
      "LumOut_0.bin to LumOut_2.bin";
  // Each spoil function works on a fresh copy in bad and is called only after the copy is made.
  // The sizes follow from 8 + 6 * 9 * 8 = 440 bytes: cutting to 200 or adding one byte for 441
  // contradicts the header, while the header cases keep 440 bytes and fail on the sizes they
  // claim.
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string message;
  } cases[] = {
      {"cut short", [&] { std::filesystem::resize_file(bad + "/LumOut_1.bin", 200); },
       "cannot read mode file bad/LumOut_1.bin: 200 bytes where a 6 x 9 grid takes 440"},
      {"trailing bytes", [&] { std::ofstream(bad + "/LumOut_1.bin", std::ios::app) << "x"; },
       "cannot read mode file bad/LumOut_1.bin: 441 bytes where a 6 x 9 grid takes 440"},
      {"bad header", [&] { header(bad + "/LumOut_1.bin", -1, 9); },
       "cannot read mode file bad/LumOut_1.bin: invalid size -1 x 9"},
      {"huge header", [&] { header(bad + "/LumOut_2.bin", 1 << 20, 1 << 20); },
       "cannot read mode file bad/LumOut_2.bin: invalid size 1048576 x 1048576"},
      {"corrupt first", [&] { std::ofstream(bad + "/LumOut_0.bin", std::ios::trunc); },
       "cannot read mode file bad/LumOut_0.bin: empty file"},
      {"a folder",
       [&] {
         // The file has to go first, as a folder cannot be created under a name already taken.
         std::filesystem::remove(bad + "/LumOut_1.bin");
         std::filesystem::create_directory(bad + "/LumOut_1.bin");
       },
       "cannot read mode file bad/LumOut_1.bin: is a folder"},
      {"a FIFO",
       [&] {
         std::filesystem::remove(bad + "/LumOut_0.bin");
         // mkfifo also fails on an existing name, hence the removal before it. A failed ASSERT
         // returns only from this lambda; the loop goes on with the refusal check.
         ASSERT_EQ(::mkfifo((bad + "/LumOut_0.bin").c_str(), 0600), 0);
       },
       "cannot read mode file bad/LumOut_0.bin: is a FIFO, not a regular file"},
      {"a gap", [&] { std::filesystem::remove(bad + "/LumOut_1.bin"); },
       "mode file bad/LumOut_1.bin is missing: " + says},
      {"a gap without a record",
       [&] {
         // With no record to tell how many modes there should be, the gap can only be seen from
         // the file after it, so the message names LumOut_2.bin as the one that does not belong.
         std::filesystem::remove(bad + "/LumOut_1.bin");
         std::filesystem::remove(bad + "/decomposition.txt");
       },
       "mode file bad/LumOut_2.bin does not belong to the decomposition: bad/LumOut_1.bin is "
       "missing before it"},
      {"a file beyond the record",
       [&] { std::filesystem::copy_file(bad + "/LumOut_2.bin", bad + "/LumOut_3.bin"); },
       "mode file bad/LumOut_3.bin does not belong to the decomposition: " + says},
      {"a record of more modes", [&] { WriteDecompositionRecord(bad, kRows, kCols, 6); },
       "mode file bad/LumOut_3.bin is missing: bad/decomposition.txt says modes = 5, so the mode "
       "files are LumOut_0.bin to LumOut_5.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Also clears what the last case left, be it a folder or a FIFO in place of a mode file,
    // before the good files are copied again.
    std::filesystem::remove_all(bad);
    std::filesystem::copy(data_, bad);
    c.spoil();
    ExpectRefused({{{"-p", "bad", "-o", "out.png"}, "Kalvo: " + c.message + "\n"}});
  }
  std::filesystem::remove_all(bad);
}

// A record that is a folder or garbage is said like a missing one; the picture is made.
TEST_F(HeadlessApply, ARecordThatIsNoRecordIsSaidLikeAMissingOne) {
  // The picture made with the intact record, to which both damaged cases are compared at the end.
  ASSERT_EQ(Run({"-p", data_, "-o", "with.png"}).Status, 0);
  const std::string folder = std::filesystem::canonical(data_).string();
  const std::string tail =
      ", so it is not the record of a completed Sifra run: the decomposition may be incomplete (a "
      "run that failed or was killed) or made by an earlier version of Sifra\n";
  std::ofstream(data_ + "/decomposition.txt", std::ios::trunc) << "\x89PNG\r\n\x1a\n";
  RunResult o = Run({"-p", data_, "-o", "garbage.png"});
  EXPECT_EQ(o.Status, 0);
  EXPECT_EQ(o.Err,
            "Kalvo: warning: " + folder + "/decomposition.txt holds no key = value line" + tail);
  // The garbage file is removed so that a folder can take its name.
  std::filesystem::remove(data_ + "/decomposition.txt");
  std::filesystem::create_directory(data_ + "/decomposition.txt");
  o = Run({"-p", data_, "-o", "folder.png"});
  EXPECT_EQ(o.Status, 0);
  EXPECT_EQ(o.Err, "Kalvo: warning: " + folder + "/decomposition.txt is a folder" + tail);
  EXPECT_EQ(ReadFile(dir_.File("folder.png")), ReadFile(dir_.File("with.png")));
  EXPECT_EQ(ReadFile(dir_.File("garbage.png")), ReadFile(dir_.File("with.png")));
}

// An output that is one of the run's inputs (a grid, the record, the settings read) or the other
// output, under any spelling, or a folder: refused before anything is written, the inputs intact.
TEST_F(HeadlessApply, OutputsThatWouldReplaceInputsOrEachOtherAreRefused) {
  ASSERT_EQ(Run({"-p", data_, "--save-settings", "look.kalvo"}).Status, 0);
  std::filesystem::create_directory(dir_.File("sdir"));
  // ExpectRefused compares names only and would miss an input overwritten in place, so the
  // contents of one grid and of the settings file are kept and compared afterwards.
  const std::string mode0 = ReadFile(data_ + "/LumOut_0.bin");
  const std::string look = ReadFile(dir_.File("look.kalvo"));
  // The same file is reached through "./", "..", and a doubled slash, so comparing the paths as
  // text would not be enough. The messages quote the output as typed and the input under its plain
  // name.
  ExpectRefused({
      {{"-p", "BinData", "--save-settings", "BinData/LumOut_0.bin"},
       "Kalvo: --save-settings BinData/LumOut_0.bin: is BinData/LumOut_0.bin, which this run "
       "reads; name another file\n"},
      {{"-p", "BinData", "--save-settings", "./BinData/../BinData/decomposition.txt"},
       "Kalvo: --save-settings ./BinData/../BinData/decomposition.txt: is "
       "BinData/decomposition.txt, which this run reads; name another file\n"},
      {{"-p", "BinData", "-o", "BinData/RbyL.bin.png", "--save-settings", "BinData//RbyL.bin"},
       "Kalvo: --save-settings BinData//RbyL.bin: is BinData/RbyL.bin, which this run reads; "
       "name another file\n"},
      {{"-p", "BinData", "-o", "s.png", "--save-settings", "./s.png"},
       "Kalvo: -o s.png and --save-settings ./s.png name the same file; name two files\n"},
      {{"-p", "BinData", "-o", "look.png", "-s", "look.kalvo", "--save-settings", "look.kalvo"},
       "Kalvo: --save-settings look.kalvo: is look.kalvo, which this run reads; name another "
       "file\n"},
      {{"-p", "BinData", "-o", "x.png", "--save-settings", "sdir"},
       "Kalvo: --save-settings sdir: is a folder; name a file to write\n"},
  });
  EXPECT_EQ(ReadFile(data_ + "/LumOut_0.bin"), mode0);
  EXPECT_EQ(ReadFile(dir_.File("look.kalvo")), look);
  // A file written into the folder instead of over it would not show in the top-level listing.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.File("sdir")));
}

}  // namespace

int main(int argc, char** argv) {
  // Every run of the program under test goes without a display.
  unsetenv("DISPLAY");
  // Done before the tests run, because the programs they start inherit this process's environment.
  // With both variables gone, neither X11 nor Wayland is offered to them.
  unsetenv("WAYLAND_DISPLAY");
  // Magick++ has to be initialized before the first Magick::Image is made in a test.
  Magick::InitializeMagick(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
