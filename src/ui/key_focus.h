// Keyboard use of a skinned dialog without its window: which control has the
// focus, where Tab and Shift+Tab move it (the controls in reading order, the
// hidden and disabled ones skipped), what Enter and Space press, and whether
// the focus mark shows (only once Tab was used, as Windows shows its focus
// rectangles only after keyboard use). Escape stays with the dialog manager.
#pragma once
#include <functional>
#include <vector>

#include "ui/button_ctrls.h"

enum class FocusKey { kTab, kShiftTab, kEnter, kSpace };

struct KeyAction {
  enum Kind { kNone, kFocus, kPress };
  Kind kind = kNone;
  int id = -1;  // the control focused or pressed
  bool operator==(const KeyAction& o) const { return kind == o.kind && id == o.id; }
};

struct FocusStop {
  int id;
  bool native = false;  // a box of the system's that takes keys itself (no press)
};

class KeyFocus {
 public:
  // Whether the control with this id can take the focus now (visible and
  // enabled).
  using Available = std::function<bool(int id)>;

  // `order`: the stops in reading order. The focus starts on `defaultId`,
  // which Enter presses when the focus is on a native box or on a control
  // that is gone.
  KeyFocus(std::vector<FocusStop> order, int defaultId);

  KeyAction OnKey(FocusKey key, const Available& available);
  // The focus taken another way (a click into a native box).
  void Focus(int id) { focused_ = id; }
  int Focused() const { return focused_; }
  bool MarkShown() const { return markShown_; }
  bool IsNative(int id) const;
  const std::vector<FocusStop>& Stops() const { return order_; }

 private:
  int Step(int direction, const Available& available) const;

  std::vector<FocusStop> order_;
  int defaultId_;
  int focused_;
  bool markShown_ = false;
};

// What a click on the control sends its owner, sent by a key.
void PressLikeClick(const ButtonCtrlEx& control);

// The focus mark around `rect` (a control's rectangle): a dotted line of
// `colour`, two pixels outside the rectangle, 1 pixel wide, dots of two
// pixels and gaps of two.
void DrawFocusMark(ISkinCanvas& canvas, const SkinRect& rect, SkinColor colour);
