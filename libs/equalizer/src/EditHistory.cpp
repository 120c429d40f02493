// EditHistory: a list of states and the position of the one shown.
#include "EditHistory.h"

#include <utility>

EditHistory::EditHistory(EditState initial) { _states.push_back(std::move(initial)); }

void EditHistory::Record(const EditState& s, int gesture) {
  const bool merge = gesture >= 0 && _open && gesture == _gesture && _at > 0;
  if (s == _states[_at] && !merge) return;
  _states.resize(_at + 1);
  if (merge) {
    _states[_at] = s;
    // A gesture that ends where it began is no step at all.
    if (_states[_at] == _states[_at - 1]) {
      _states.pop_back();
      --_at;
      _open = false;
      return;
    }
  } else {
    _states.push_back(s);
    ++_at;
  }
  _gesture = gesture;
  _open = gesture >= 0;
}

const EditState& EditHistory::Undo() {
  _open = false;
  if (CanUndo()) --_at;
  return _states[_at];
}

const EditState& EditHistory::Redo() {
  _open = false;
  if (CanRedo()) ++_at;
  return _states[_at];
}
