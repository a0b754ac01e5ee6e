// The setup window on Windows: the dialog that dispatches its messages.
// What happens on a command, a timer tick or a close is decided by
// SetupController; the pictures and fonts are in setup_art.h, the controls
// in setup_controls.h, the pages' painting in page_painters.h, the folder
// box and dialog in folder_box.h, and what the controller asks of the window
// in setup_window_face.h.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "setup/setup_controller.h"
#include "setup/setup_services.h"
#include "setup/win32/folder_box.h"
#include "setup/win32/page_painters.h"
#include "setup/win32/setup_art.h"
#include "setup/win32/setup_controls.h"
#include "setup/win32/setup_window_face.h"
#include "ui/control_input.h"
#include "ui/win32/common_dlg.h"
#include "ui/win32/dialog_keyboard.h"
#include "ui/win32/skin_accessible.h"

class SetupDlg : public CommonDlg {
 public:
  // The two run options come from the setup file's name, which the entry
  // point reads.
  SetupDlg(std::string installOption, std::string installSource);
  ~SetupDlg() override;

  INT_PTR OnInitDialog(HWND window) override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

 private:
  // The window's style, icons and caption.
  void DressWindow();
  // Tab, Enter and Space over the controls, and what a screen reader is told.
  void AttachKeyboardAndReader();
  void OnDpiChanged() override;
  void OnRepaintTimer();
  INT_PTR RouteMouse(UINT message, LPARAM lParam);
  // What a screen reader is told (setup_dlg_accessible.cpp).
  std::vector<AccItem> AccessibleItems() const;

  std::string installOption_;
  std::string installSource_;
  SystemSetupServices services_;
  SetupPictures pictures_;
  SetupFonts fonts_;
  std::unique_ptr<SetupControls> controls_;
  FolderBox folderBox_;
  std::unique_ptr<SetupWindowFace> face_;
  std::unique_ptr<SetupController> controller_;
  ControlInput input_;
  std::unique_ptr<DialogKeyboard> keyboard_;
  std::unique_ptr<SkinAccessibility> accessibility_;
  // The progress a screen reader was last told.
  int announcedPercent_ = -1;
  SetupPagePainter painter_;
  bool sized_ = false;
};

// Dialog procedure given to DialogBoxParamW with the SetupDlg object as its
// parameter: attaches the drop shadow and forwards every message to that
// object; 0 before WM_INITDIALOG brought it.
INT_PTR CALLBACK SetupDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
