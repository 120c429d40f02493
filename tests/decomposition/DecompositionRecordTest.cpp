// The record beside the grid files, decomposition.txt: written, read back, and read the way the
// equalizer reads it (older records and records in other hands).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "DecompositionRecord.h"
#include "KeyValueText.h"
#include "TempFolder.h"

namespace {

TEST(DecompositionRecord, KeysValuesSizeAndDomain) {
  TempFolder dir;
  std::ofstream(dir.File("decomposition.txt")) << "# written last by the decomposer\n"
                                               << "picture = photos/my picture.jpg\n"
                                               << "width=4000\n"
                                               << "  height =   3000  \n"
                                               << "modes = 6\n"
                                               << "domain = Linear\n"
                                               << "a line without the sign\n"
                                               << "threads = 8\nseconds = 512.25\nversion = 1.2\n";
  const auto r = ReadDecompositionRecord(dir.Path().string());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->Get("picture"), "photos/my picture.jpg");
  EXPECT_EQ(r->Get("modes"), "6");
  EXPECT_EQ(r->Get("seconds"), "512.25");
  EXPECT_EQ(r->Get("absent"), "");
  ASSERT_TRUE(r->Size().has_value());
  EXPECT_EQ(*r->Size(), std::make_pair(4000, 3000));
  EXPECT_TRUE(r->LinearDomain());
  EXPECT_EQ(r->Values.size(), 8u);
}

// The orientation Sifra applied; a record from before it applied them says none, so 1.
TEST(DecompositionRecord, OrientationIsOneUnlessTheRecordSaysAnother) {
  const struct {
    const char* text;
    int orientation;
  } cases[] = {
      {"orientation = 6\n", 6}, {"orientation = 8\n", 8}, {"version = 1.1.0\n", 1},
      {"orientation = 9\n", 1}, {"orientation = 0\n", 1}, {"orientation = six\n", 1},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    std::ofstream(dir.File("decomposition.txt")) << c.text;
    const auto r = ReadDecompositionRecord(dir.Path().string());
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(r->Orientation, c.orientation) << c.text;
  }
}

TEST(DecompositionRecord, LogDomainBadSizesAndNoRecord) {
  const struct {
    const char* text;
    bool linear, sized;
  } cases[] = {
      {"domain = log\nwidth = 10\nheight = 20\n", false, true},
      {"width = 10\n", false, false},
      {"width = -10\nheight = 20\n", false, false},
      {"width = 10px\nheight = 20\n", false, false},
      {"domain = linear\nwidth = 0\nheight = 20\n", true, false},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    std::ofstream(dir.File("decomposition.txt")) << c.text;
    const auto r = ReadDecompositionRecord(dir.Path().string());
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(r->LinearDomain(), c.linear) << c.text;
    EXPECT_EQ(r->Size().has_value(), c.sized) << c.text;
  }
  TempFolder empty;
  EXPECT_FALSE(ReadDecompositionRecord(empty.Path().string()).has_value());
}

// The text the decomposer writes, byte for byte, and every field read back from it.
TEST(DecompositionRecord, WrittenAndReadBack) {
  DecompositionRecord w;
  w.Picture = "photos/my picture.jpg";
  w.Width = 4000;
  w.Height = 3000;
  w.Modes = 4;
  w.LogDomain = false;
  w.Threads = 8;
  w.Seconds = 312.4178;
  w.Version = "1.1.0";
  w.Orientation = 6;
  w.Solver = "capped";
  w.UnconvergedSystems = 12;
  w.WorstResidual = 0.012934;
  const std::string text = RecordText(w);
  EXPECT_EQ(text,
            "picture = photos/my picture.jpg\nwidth = 4000\nheight = 3000\nmodes = 4\n"
            "domain = linear\nthreads = 8\nseconds = 312.418\nversion = 1.1.0\n"
            "orientation = 6\n"
            "solver = capped\nunconverged_systems = 12\nworst_residual = 0.0129\n");
  const DecompositionRecord r = ParseRecordText(text);
  EXPECT_EQ(r.Picture, w.Picture);
  EXPECT_EQ(r.Size(), std::make_optional(std::make_pair(4000, 3000)));
  EXPECT_EQ(r.Modes, 4);
  EXPECT_TRUE(r.LinearDomain());
  EXPECT_EQ(r.Threads, 8);
  EXPECT_EQ(r.Seconds, 312.418);
  EXPECT_EQ(r.Version, "1.1.0");
  EXPECT_EQ(r.Orientation, 6);
  EXPECT_EQ(r.Solver, "capped");
  EXPECT_EQ(r.UnconvergedSystems, 12);
  EXPECT_EQ(r.WorstResidual, 0.0129);
  EXPECT_EQ(RecordText(r), text);
}

// A record without some keys (an older one), or with keys this reader does not know (a newer
// one): the missing fields keep their defaults, the unknown keys are kept and change nothing.
TEST(DecompositionRecord, OlderAndNewerRecords) {
  const DecompositionRecord old = ParseRecordText("picture = a.png\nmodes = 2\n");
  EXPECT_EQ(old.Picture, "a.png");
  EXPECT_EQ(old.Modes, 2);
  EXPECT_FALSE(old.Size().has_value());
  EXPECT_TRUE(old.LogDomain);
  EXPECT_EQ(old.Threads, 1);
  EXPECT_EQ(old.Seconds, 0.0);
  EXPECT_EQ(old.Version, "");
  EXPECT_EQ(old.Solver, "");  // before the solver could be chosen: unknown, not claimed
  EXPECT_LT(old.WorstResidual, 0.0);

  const DecompositionRecord newer =
      ParseRecordText("modes = 3\norientation = 6\nthreads = many\nseconds = soon\n");
  EXPECT_EQ(newer.Modes, 3);
  EXPECT_EQ(newer.Get("orientation"), "6");
  EXPECT_EQ(newer.Threads, 1);
  EXPECT_EQ(newer.Seconds, 0.0);
}

// A picture name with a newline, a carriage return, another control character, a quote or
// spaces at its ends is written quoted on its one line and read back as it was; every other
// name (a backslash included) is written as it is.
TEST(DecompositionRecord, NamesThatCouldForgeLinesAreQuoted) {
  const struct {
    std::string name, written;
  } cases[] = {
      {"a\nmodes = 30\nb.png", "\"a\\nmodes = 30\\nb.png\""},
      {"cr\r.png", "\"cr\\r.png\""},
      {std::string("bell\x07\x7f.png"), "\"bell\\x07\\x7f.png\""},
      {" spaced.png ", "\" spaced.png \""},
      {"\"quoted\".png", "\"\\\"quoted\\\".png\""},
      {"tab\there\\back.png", "\"tab\\there\\\\back.png\""},
      {"plain\\back slash.png", "plain\\back slash.png"},
      {"ünïcode.png", "ünïcode.png"},
  };
  for (const auto& c : cases) {
    DecompositionRecord w;
    w.Picture = c.name;
    w.Modes = 2;
    const std::string text = RecordText(w);
    EXPECT_EQ(text.substr(0, text.find("\nwidth = ")), "picture = " + c.written) << c.name;
    const DecompositionRecord r = ParseRecordText(text);
    EXPECT_EQ(r.Picture, c.name);
    EXPECT_EQ(r.Modes, 2) << c.name;
    // Every key the writer writes, and no line forged by the name.
    EXPECT_EQ(r.Values.size(), ParseRecordText(RecordText({})).Values.size()) << c.name;
  }
  // A byte-order mark before the first key is no part of it.
  EXPECT_EQ(ParseRecordText("\xEF\xBB\xBFmodes = 3\n").Modes, 3);
  EXPECT_EQ(UnquotedValue("\"ends in a backslash\\\""), "ends in a backslash\\");
  EXPECT_EQ(UnquotedValue("\"bad \\xZZ\""), "bad xZZ");
}

// A folder, a FIFO, a file with NUL bytes or one without a single key = value line is no record:
// it reads as none, with the reason, and the FIFO is not opened (it would wait for a writer).
TEST(DecompositionRecord, WhatIsNoRecordSaysWhy) {
  const struct {
    const char* what;
    void (*make)(const std::string& path);
    RecordState state;
    std::string reason;
  } cases[] = {
      {"missing", [](const std::string&) {}, RecordState::Missing, ""},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
       RecordState::Unusable, "is a folder"},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       RecordState::Unusable, "is a FIFO, not a regular file"},
      {"empty", [](const std::string& p) { std::ofstream{p}; }, RecordState::Unusable,
       "holds no key = value line"},
      {"garbage", [](const std::string& p) { std::ofstream(p) << "\x89PNG\r\n junk\n"; },
       RecordState::Unusable, "holds no key = value line"},
      {"NUL bytes",
       [](const std::string& p) { std::ofstream(p) << std::string("modes = 2\n\0\0", 13); },
       RecordState::Unusable, "holds NUL bytes, it is not a text file"},
      {"dangling link",
       [](const std::string& p) { std::filesystem::create_symlink(p + ".gone", p); },
       RecordState::Unusable, "No such file or directory"},
      {"one key", [](const std::string& p) { std::ofstream(p) << "width = 10\n"; },
       RecordState::Read, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    c.make(dir.File("decomposition.txt"));
    const RecordLookup l = LookUpDecompositionRecord(dir.Path().string());
    EXPECT_EQ(l.State, c.state);
    EXPECT_EQ(l.Reason, c.reason);
    EXPECT_EQ(l.Record.has_value(), c.state == RecordState::Read);
    EXPECT_EQ(ReadDecompositionRecord(dir.Path().string()).has_value(),
              c.state == RecordState::Read);
  }
}

}  // namespace
