// How a skinned dialog hands the mouse to its input controls, and the sums
// it answers the dialog base with (non-zero on a press: a control took it,
// so the dialog captures the mouse instead of starting a window drag).
#pragma once
#include <vector>

#include "ui/button_ctrls.h"

class ControlInput {
 public:
  void Add(ButtonCtrlEx* control) { controls_.push_back(control); }
  const std::vector<ButtonCtrlEx*>& Controls() const { return controls_; }

  // Every control follows the pointer. A move never presses or releases a
  // control: a press that left its control stays cleared when the pointer
  // comes back, so the release there is no click.
  int OnMouseMove(int x, int y);
  int OnLButtonDown(int x, int y);
  int OnLButtonUp(int x, int y);
  bool IsPressed() const { return pressed_; }

 private:
  std::vector<ButtonCtrlEx*> controls_;
  bool pressed_ = false;
};
