// Settings files: the text round trip (gains back bit for bit), the refusals with the file, the
// line and the reason, fitting to another mode count, gain lists, and whole-or-nothing writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "KalvoSettings.h"
#include "TempFolder.h"

namespace {

// Checks settings as text and as files. Settings are formatted and parsed back, malformed texts
// must throw std::runtime_error with the exact message, gain lists are cut or padded to a mode
// count, and files are written and read in a temporary folder. Gains that went through the text
// are compared as raw bits, because == takes -0.0f and 0.0f as equal and would miss a lost sign.
std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(KalvoSettings, TheTextReadsBackAsTheSameSettings) {
  KalvoSettings s;
  // Hard values for a decimal round trip: 0.33333334f needs eight digits, denorm_min is the
  // smallest float above zero, -3.4e38f lies near the lowest finite float, and -0.0f survives only
  // if its sign is written.
  s.gains = {1.0f,     0.1f,        -1.0f, 2.5f, 1e-8f, std::numeric_limits<float>::denorm_min(),
             -3.4e38f, 0.33333334f, -0.0f};
  s.aroundMean = true;
  s.show = ShowLuminance;
  s.decomposition = "/some where/BinData";
  const std::string text = FormatSettings(s);
  EXPECT_NE(text.find("format = 1\nmodes = 9\ngains = 1, 0.1, -1, 2.5, 1e-08,"), std::string::npos)
      << text;
  EXPECT_NE(
      text.find("around-mean = true\nshow = luminance\ndecomposition = /some where/BinData\n"),
      std::string::npos)
      << text;
  const KalvoSettings r = ParseSettings(text, "x.kalvo");
  ASSERT_EQ(r.gains.size(), s.gains.size());
  for (std::size_t k = 0; k < s.gains.size(); ++k) EXPECT_EQ(Bits(r.gains[k]), Bits(s.gains[k]));
  EXPECT_TRUE(r.aroundMean);
  EXPECT_EQ(r.show, ShowLuminance);
  EXPECT_EQ(r.decomposition, s.decomposition);
  // A folder whose name holds a newline is written quoted on its one line and read back.
  s.decomposition = "/tmp/a\nmodes = 1";
  const std::string quoted = FormatSettings(s);
  // The newline comes out as a backslash and an n inside quotes. Written raw, it would end the
  // line and leave modes = 1 standing as a key of its own, so the nine gains are counted again
  // below.
  EXPECT_NE(quoted.find("\ndecomposition = \"/tmp/a\\nmodes = 1\"\n"), std::string::npos) << quoted;
  EXPECT_EQ(ParseSettings(quoted, "q.kalvo").decomposition, s.decomposition);
  EXPECT_EQ(ParseSettings(quoted, "q.kalvo").gains.size(), 9u);
}

TEST(KalvoSettings, HandWrittenFilesWithCommentsAndSpacesAreRead) {
  const KalvoSettings s = ParseSettings(
      "# made by hand\n\n  format=1  \r\nmodes = 3\ngains =  +1 ,0.5,  2\n", "hand.kalvo");
  EXPECT_EQ(s.gains, (std::vector<float>{1.0f, 0.5f, 2.0f}));
  // The text names neither key, so these are the values that a missing around-mean or show line
  // leaves.
  EXPECT_FALSE(s.aroundMean);
  EXPECT_EQ(s.show, ShowEqualized);
  // With modes = 0 an empty gains value is an empty list, whereas the gap in 1,,2 is refused as an
  // entry that is not a number.
  EXPECT_EQ(ParseSettings("format = 1\nmodes = 0\ngains =\n", "none").gains.size(), 0u);
  // A byte-order mark, as some editors write one before the first line.
  EXPECT_EQ(ParseSettings("\xEF\xBB\xBF"
                          "format = 1\r\nmodes = 1\r\ngains = 2\r\n",
                          "bom")
                .gains,
            (std::vector<float>{2.0f}));
}

TEST(KalvoSettings, FilesThatAreNotSettingsAreRefusedWithFileLineAndReason) {
  const std::string head = "format = 1\nmodes = 2\ngains = 1, 1\n";
  const struct {
    std::string text, message;
  } cases[] = {
      {"", "s.kalvo is not a Kalvo settings file"},
      {"\x89PNG\r\n\x1a\n binary", "s.kalvo is not a Kalvo settings file"},
      {"modes = 2\nformat = 1\n", "s.kalvo is not a Kalvo settings file"},
      {"format = 2\n", "s.kalvo: line 1: format 2 is not one this program reads"},
      {"format = 1\n", "s.kalvo: no modes line"},
      {"format = 1\nmodes = 2\n", "s.kalvo: no gains line"},
      {head + "just words\n", "s.kalvo: line 4: not a key = value line"},
      {head + "colour = red\n", "s.kalvo: line 4: unknown key colour"},
      {"format = 1\nmodes = two\n", "s.kalvo: line 2: modes = two is not a count"},
      {"format = 1\nmodes = 2\ngains = 1, x\n", "s.kalvo: line 3: \"x\" is not a number"},
      {"format = 1\nmodes = 2\ngains = 1,,2\n", "s.kalvo: line 3: \"\" is not a number"},
      {"format = 1\nmodes = 1\ngains = nan\n", "s.kalvo: line 3: \"nan\" is not a number"},
      {"format = 1\nmodes = 1\ngains = 1e39\n", "s.kalvo: line 3: \"1e39\" is not a number"},
      {"format = 1\nmodes = 3\ngains = 1, 2\n", "s.kalvo: modes = 3 but 2 gains"},
      {head + "around-mean = yes\n",
       "s.kalvo: line 4: around-mean = yes is neither true nor false"},
      {head + "show = all\n",
       "s.kalvo: line 4: show = all is not equalized, luminance or chrominance"},
  };
  // A message has a line number where a single line is to blame. A missing line, or modes = 3 with
  // 2 gains, names just the file.
  for (const auto& c : cases) {
    try {
      ParseSettings(c.text, "s.kalvo");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

TEST(KalvoSettings, GainsFitAnotherModeCountAndSaySo) {
  KalvoSettings s;
  s.gains = {0.5f, 2.0f, 3.0f};
  std::string note;
  EXPECT_EQ(FitGains(s, 3, note), s.gains);
  EXPECT_EQ(note, "");
  // Modes count from 0, so cutting three gains to two drops mode 2, the 3.0f; growing to five
  // below gives modes 3 and 4 a gain of 1.
  EXPECT_EQ(FitGains(s, 2, note), (std::vector<float>{0.5f, 2.0f}));
  EXPECT_EQ(
      note,
      "the settings are for 3 modes, the decomposition has 2: the gain of mode 2 is not used");
  EXPECT_EQ(FitGains(s, 5, note), (std::vector<float>{0.5f, 2.0f, 3.0f, 1.0f, 1.0f}));
  EXPECT_EQ(note,
            "the settings are for 3 modes, the decomposition has 5: modes 3 to 4 keep gain 1");
}

TEST(KalvoSettings, GainListsNameTheEntryThatIsNotANumber) {
  EXPECT_EQ(ParseGainList("1,-0.5, 2e-1 ,+3", "-c"), (std::vector<float>{1.0f, -0.5f, 0.2f, 3.0f}));
  // One fault each: a word, a wrong separator, hexadecimal, an empty entry after the last comma,
  // infinity, a second point and a second sign.
  for (const char* bad : {"1,two", "1;2", "0x10", "1,", "inf", "1.5.2", "--1"}) {
    EXPECT_THROW(ParseGainList(bad, "-c"), std::runtime_error) << bad;
  }
  try {
    ParseGainList("1, two ,3", "-c 1, two ,3");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "-c 1, two ,3: \"two\" is not a number");
  }
}

TEST(KalvoSettings, FilesAreWrittenWholeAndReadBack) {
  TempFolder dir;
  KalvoSettings s;
  s.gains = {1.25f, -1.0f};
  s.decomposition = "/d";
  const std::string name = dir.File("a.kalvo");
  WriteSettingsFile(name, s);
  EXPECT_EQ(ReadSettingsFile(name).gains, s.gains);
  // The mask leaves just the read bit for others, so the remaining permission bits may differ
  // without failing the test.
  EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::others_read);
  // Only the file itself: the temporary file it was written through is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  try {
    // The missing folder is not created on the way; the error gives the file name and the system's
    // reason.
    WriteSettingsFile(dir.File("no folder/a.kalvo"), s);
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot write " + dir.File("no folder/a.kalvo") + ": No such file or directory");
  }
  try {
    ReadSettingsFile(dir.File("missing.kalvo"));
    ADD_FAILURE() << "read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "cannot read settings file " + dir.File("missing.kalvo"));
  }
}

}  // namespace
