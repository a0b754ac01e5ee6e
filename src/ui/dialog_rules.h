// Decisions of the dialog base that need no window: the centred position, and which standard
// commands end a dialog.
#pragma once

// Bit values of a dialog's end mask.
constexpr int kEndOnCancel = 1;
constexpr int kEndOnOk = 2;
constexpr int kCommandOk = 1;      // IDOK
constexpr int kCommandCancel = 2;  // IDCANCEL

struct DialogPlacement {
  int left, top, width, height;
};
// Centred on a screen: ((screen - size) / 2) on both axes.
DialogPlacement CentreOnScreen(int screenWidth, int screenHeight, int width, int height);

// True when the command (the low word of WM_COMMAND's wParam) ends the
// dialog under `endMask`; any other command goes to the dialog's handler.
bool CommandEndsDialog(int commandId, int endMask);
