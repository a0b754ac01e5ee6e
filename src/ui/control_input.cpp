/*
 * Forwards each mouse event to every registered control in the order added and answers how many
 * took it; pressed_ follows the button.
 */
#include "ui/control_input.h"

int ControlInput::OnMouseMove(int x, int y) {
  int sum = 0;
  for (ButtonCtrlEx* control : controls_) sum += control->OnMouseMove(x, y);
  return sum;
}

int ControlInput::OnLButtonDown(int x, int y) {
  pressed_ = true;
  int sum = 0;
  for (ButtonCtrlEx* control : controls_) sum += control->OnLButtonDown(x, y);
  return sum;
}

int ControlInput::OnLButtonUp(int x, int y) {
  pressed_ = false;
  int sum = 0;
  for (ButtonCtrlEx* control : controls_) sum += control->OnLButtonUp(x, y);
  return sum;
}
