// The installed presets as the built programs find them (beside build/bin), by name.
#include <gtest/gtest.h>

#include "KalvoSettings.h"
#include "Presets.h"

TEST(Presets, TheLooksAreFoundByNameAndReadAsSettings) {
  std::vector<std::string> names;
  for (const Preset& p : ListPresets()) {
    names.push_back(p.name);
    const KalvoSettings s = ReadSettingsFile(p.file);  // throws for a broken file
    EXPECT_FALSE(s.gains.empty()) << p.file;
    EXPECT_EQ(FindPreset(p.name), p.file);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"detail-boost", "soften-skin", "tone-compression"}));
  // Lowering the residue brightens unless each mode is scaled around its mean.
  EXPECT_TRUE(ReadSettingsFile(FindPreset("tone-compression")).aroundMean);
  for (const char* notPreset :
       {"", "nothing", "../presets/detail-boost", ".", "detail-boost.kalvo"})
    EXPECT_EQ(FindPreset(notPreset), "") << notPreset;
  // A file of that name comes first; an unknown name stays as given, for the reader's message.
  EXPECT_EQ(SettingsFileFor("/dev/null"), "/dev/null");
  EXPECT_EQ(SettingsFileFor("detail-boost"), FindPreset("detail-boost"));
  EXPECT_EQ(SettingsFileFor("no-such-look"), "no-such-look");
}
