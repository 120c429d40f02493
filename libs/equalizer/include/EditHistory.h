// The equalizer's undo and redo: the states of the edit (every gain and the around-mean choice)
// in the order the user made them. A slider dragged or a field typed into gives many small
// changes; those of one gesture are merged into one step, so that one undo takes back the whole
// drag.
#ifndef EDITHISTORY_H
#define EDITHISTORY_H

#include <cstddef>
#include <vector>

struct EditState {
  std::vector<float> gains;
  bool aroundMean = false;

  bool operator==(const EditState& o) const {
    return gains == o.gains && aroundMean == o.aroundMean;
  }
  bool operator!=(const EditState& o) const { return !(*this == o); }
};

class EditHistory {
 public:
  // Starts at `initial`, with nothing to undo.
  explicit EditHistory(EditState initial);

  // The edit became `s`. A change with the same non-negative `gesture` as the step before, with
  // no Seal() between, replaces that step instead of adding one. A state equal to the current
  // one adds nothing. Clears what could be redone when it adds or changes a step.
  void Record(const EditState& s, int gesture = -1);
  // Ends the gesture under way: the next change is a step of its own.
  void Seal() { _open = false; }

  bool CanUndo() const { return _at > 0; }
  bool CanRedo() const { return _at + 1 < _states.size(); }
  // Steps back or forward and returns the state to show; the current one when there is none.
  const EditState& Undo();
  const EditState& Redo();
  const EditState& Current() const { return _states[_at]; }

 private:
  std::vector<EditState> _states;
  std::size_t _at = 0;
  int _gesture = -1;
  bool _open = false;
};

#endif
