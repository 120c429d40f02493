// The equalizer's undo history: steps, gestures merged into one step, redo cleared by a new edit.
#include <gtest/gtest.h>

#include "EditHistory.h"

namespace {

EditState Gains(std::vector<float> g, bool mean = false) { return EditState{std::move(g), mean}; }

}  // namespace

TEST(EditHistory, UndoAndRedoWalkTheStepsAndANewEditDropsTheRedoneOnes) {
  EditHistory h(Gains({1, 1}));
  EXPECT_FALSE(h.CanUndo());
  EXPECT_EQ(h.Undo(), Gains({1, 1}));  // nothing to undo: the current state stays
  h.Record(Gains({2, 1}));
  h.Record(Gains({2, 1}));  // no change, no step
  h.Record(Gains({2, 1}, true));
  EXPECT_EQ(h.Undo(), Gains({2, 1}));
  EXPECT_EQ(h.Undo(), Gains({1, 1}));
  EXPECT_FALSE(h.CanUndo());
  EXPECT_EQ(h.Redo(), Gains({2, 1}));
  EXPECT_TRUE(h.CanRedo());
  h.Record(Gains({2, 0.5f}));
  EXPECT_FALSE(h.CanRedo());
  EXPECT_EQ(h.Undo(), Gains({2, 1}));
  EXPECT_EQ(h.Undo(), Gains({1, 1}));
}

TEST(EditHistory, OneGestureIsOneStepUntilSealed) {
  EditHistory h(Gains({1, 1}));
  // A drag of slider 0, then one of slider 1, then slider 0 again after a release.
  for (float g : {1.1f, 1.2f, 1.5f}) h.Record(Gains({g, 1}), 0);
  for (float g : {0.9f, 0.8f}) h.Record(Gains({1.5f, g}), 1);
  h.Seal();
  h.Record(Gains({2, 0.8f}), 1);
  EXPECT_EQ(h.Undo(), Gains({1.5f, 0.8f}));
  EXPECT_EQ(h.Undo(), Gains({1.5f, 1}));
  EXPECT_EQ(h.Undo(), Gains({1, 1}));
  // A drag that comes back to where it started leaves no step behind.
  EditHistory back(Gains({1, 1}));
  back.Record(Gains({1.3f, 1}), 0);
  back.Record(Gains({1, 1}), 0);
  EXPECT_FALSE(back.CanUndo());
  // After an undo, a gesture starts a new step rather than changing the undone one.
  EditHistory after(Gains({1}));
  after.Record(Gains({2}), 0);
  after.Undo();
  after.Record(Gains({3}), 0);
  EXPECT_EQ(after.Undo(), Gains({1}));
}
