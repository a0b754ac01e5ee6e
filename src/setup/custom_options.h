// The welcome page's custom options: the "Custom" box that opens and closes
// them, the check boxes and the remembered choices (cfg_flag). Window thread
// only. Opening them stops the countdown; that belongs to the flow.
#pragma once
#include "setup/setup_window.h"

class CustomOptions {
 public:
  explicit CustomOptions(ISetupWindow& window) : window_(window) {}

  // The boxes as the window opens: accept and start-after ticked, the
  // desktop and plan boxes from the remembered choices, the options closed.
  void Init(int savedChoices);
  // Toggles the "Custom" box; answers whether the options are now open.
  bool ToggleCustom();
  // Shows or hides the options; the window grows by their height.
  void Show(bool open);
  // The check boxes' commands (accept, desktop, plan, start-after); false
  // for any other command.
  bool OnBoxCommand(int command);

  bool IsOpen() const { return open_; }
  bool IsTicked(SetupControl box) { return window_.IsChecked(box); }
  // Takes the ticks of the desktop and plan boxes as the remembered choices.
  void RememberChoices();
  int SavedChoices() const { return savedChoices_; }
  // The boxes' last state after a click, for the end report.
  bool DesktopChoice() const { return desktopChoice_; }
  bool JoinChoice() const { return joinChoice_; }

 private:
  bool Toggle(SetupControl box);

  ISetupWindow& window_;
  bool open_ = false;
  int savedChoices_ = 0;
  bool desktopChoice_ = true;
  bool joinChoice_ = true;
};
