/*
 * Window-free dialog placement and end-command rules.
 */
#include "ui/dialog_rules.h"

DialogPlacement CentreOnScreen(int screenWidth, int screenHeight, int width, int height) {
  // A 500-wide dialog on a 1920 screen goes at 710; a dialog wider than the screen gets a negative
  // offset.
  return DialogPlacement{(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

bool CommandEndsDialog(int commandId, int endMask) {
  if (commandId == kCommandOk) return (endMask & kEndOnOk) != 0;
  if (commandId == kCommandCancel) return (endMask & kEndOnCancel) != 0;
  return false;
}
