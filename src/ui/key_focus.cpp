/*
 * Tracks which control in a fixed list of focus stops has keyboard focus. Each key goes through
 * OnKey, which asks the caller's Available predicate whether a control can act. Tab and Shift+Tab
 * use Step to walk the list as a ring, skipping stops that are not available. Enter and Space
 * press the focused control unless it is native; Enter can also fall back to the default control.
 * The first Tab or Shift+Tab sets markShown_, and nothing clears it. PressLikeClick turns a press
 * into the owner's command, and DrawFocusMark draws the dotted mark.
 */
#include "ui/key_focus.h"

#include <utility>

KeyFocus::KeyFocus(std::vector<FocusStop> order, int defaultId)
    : order_(std::move(order)), defaultId_(defaultId), focused_(defaultId) {}

bool KeyFocus::IsNative(int id) const {
  for (const FocusStop& stop : order_) {
    if (stop.id == id) return stop.native;
  }
  return false;
}

// If the id appears more than once, the last match wins. The loop runs up to count, so when
// nothing else is available it can come back to the focused stop itself. It returns -1 only when
// no stop is available.
int KeyFocus::Step(int direction, const Available& available) const {
  const int count = static_cast<int>(order_.size());
  int at = -1;
  for (int i = 0; i < count; ++i) {
    if (order_[static_cast<size_t>(i)].id == focused_) at = i;
  }
  // From a control outside the order, Tab starts at the first stop and
  // Shift+Tab at the last.
  if (at < 0) at = direction > 0 ? count - 1 : 0;
  for (int n = 1; n <= count; ++n) {
    // The double modulo keeps the index in range for negative steps: count 4, at 0, direction -1,
    // n 1 gives ((-1 % 4) + 4) % 4 = 3.
    const int i = ((at + direction * n) % count + count) % count;
    if (available(order_[static_cast<size_t>(i)].id)) return order_[static_cast<size_t>(i)].id;
  }
  return -1;
}

KeyAction KeyFocus::OnKey(FocusKey key, const Available& available) {
  switch (key) {
    case FocusKey::kTab:
    case FocusKey::kShiftTab: {
      // This is set even when the key moves nothing, so the mark shows after any Tab.
      markShown_ = true;
      const int next = Step(key == FocusKey::kTab ? 1 : -1, available);
      // With no stop available, the focus stays where it was and the key does nothing.
      if (next < 0) return KeyAction{};
      focused_ = next;
      return KeyAction{KeyAction::kFocus, next};
    }
    case FocusKey::kEnter:
      if (available(focused_) && !IsNative(focused_)) return KeyAction{KeyAction::kPress, focused_};
      if (available(defaultId_)) return KeyAction{KeyAction::kPress, defaultId_};
      return KeyAction{};
    default:  // Space: only a focused control takes it
      if (available(focused_) && !IsNative(focused_)) return KeyAction{KeyAction::kPress, focused_};
      return KeyAction{};
  }
}

void PressLikeClick(const ButtonCtrlEx& control) {
  ISkinWindow* owner = control.GetOwner();
  if (owner == nullptr) return;
  // A control with no id sends its value as wParam. Going through uint32_t first keeps a negative
  // value from filling the upper half of a 64-bit wParam.
  if (control.GetId() >= 0) {
    owner->SendCommand(static_cast<uintptr_t>(control.GetId()), control.GetValue());
  } else {
    owner->SendCommand(static_cast<uintptr_t>(static_cast<uint32_t>(control.GetValue())), 0);
  }
}

void DrawFocusMark(ISkinCanvas& canvas, const SkinRect& rect, SkinColor colour) {
  const SkinRect r{rect.left - 2, rect.top - 2, rect.right + 2, rect.bottom + 2};
  // Dots start every 4 pixels and the last one is clipped. For a rectangle from 10 to 20, r runs 8
  // to 22, giving dots 8-10, 12-14, 16-18 and 20-22.
  for (int x = r.left; x < r.right; x += 4) {
    const int end = x + 2 < r.right ? x + 2 : r.right;
    canvas.Fill(SkinRect{x, r.top, end, r.top + 1}, colour);
    canvas.Fill(SkinRect{x, r.bottom - 1, end, r.bottom}, colour);
  }
  for (int y = r.top; y < r.bottom; y += 4) {
    const int end = y + 2 < r.bottom ? y + 2 : r.bottom;
    canvas.Fill(SkinRect{r.left, y, r.left + 1, end}, colour);
    canvas.Fill(SkinRect{r.right - 1, y, r.right, end}, colour);
  }
}
