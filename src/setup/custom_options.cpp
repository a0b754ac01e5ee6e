/*
 * The welcome page's check boxes live in the window; these methods flip them and copy the desktop
 * and plan ticks into fields for the end report. open_ records whether the options are shown, so
 * that Show resizes the window only when that state changes. Init sets the starting ticks, and
 * OnBoxCommand handles each click. RememberChoices turns the current ticks into the bit mask that
 * Init received.
 */
#include "setup/custom_options.h"

void CustomOptions::Init(int savedChoices) {
  savedChoices_ = savedChoices;
  window_.SetChecked(kCtrlAcceptCheck, true);
  window_.SetChecked(kCtrlRunAfterCheck, true);
  window_.SetChecked(kCtrlCustomCheck, false);
  // Each field takes one bit of the saved mask, and the box is then ticked to match.
  desktopChoice_ = (savedChoices & kChoiceDesktop) != 0;
  joinChoice_ = (savedChoices & kChoiceJoin) != 0;
  window_.SetChecked(kCtrlDesktopCheck, desktopChoice_);
  window_.SetChecked(kCtrlJoinCheck, joinChoice_);
}

bool CustomOptions::ToggleCustom() { return Toggle(kCtrlCustomCheck); }

void CustomOptions::Show(bool open) {
  static const SetupControl kOptions[] = {kCtrlAcceptCheck,  kCtrlLicenseLink,   kCtrlBrowseButton,
                                          kCtrlDesktopCheck, kCtrlRunAfterCheck, kCtrlJoinCheck,
                                          kCtrlPrivacyLink};
  // The height changes only on a real change, so calling Show(true) twice does not add
  // kCustomOptionsHeight twice.
  if (open != open_) {
    window_.SetDesignHeight(kSetupDesignHeight + (open ? kCustomOptionsHeight : 0));
  }
  open_ = open;
  // The path box is enabled and shown together, so it cannot be typed into while hidden.
  window_.EnableControl(kCtrlPathEdit, open);
  window_.ShowControl(kCtrlPathEdit, open);
  for (SetupControl control : kOptions) window_.ShowControl(control, open);
  window_.Invalidate();
}

bool CustomOptions::OnBoxCommand(int command) {
  switch (command) {
    case kCmdAccept:
      // The install button works exactly while the agreement is ticked.
      window_.EnableControl(kCtrlInstallButton, Toggle(kCtrlAcceptCheck));
      return true;
    case kCmdDesktop:
      desktopChoice_ = Toggle(kCtrlDesktopCheck);
      return true;
    case kCmdJoin:
      joinChoice_ = Toggle(kCtrlJoinCheck);
      return true;
    case kCmdRunAfter:
      Toggle(kCtrlRunAfterCheck);
      return true;
    default:
      return false;
  }
}

void CustomOptions::RememberChoices() {
  // This reads the boxes themselves, not desktopChoice_ or joinChoice_, so it matches whatever is
  // ticked at this moment.
  savedChoices_ = (window_.IsChecked(kCtrlDesktopCheck) ? kChoiceDesktop : 0) +
                  (window_.IsChecked(kCtrlJoinCheck) ? kChoiceJoin : 0);
}

bool CustomOptions::Toggle(SetupControl box) {
  // The current tick is read from the window, not a field, so the window's state is the only truth
  // being flipped.
  const bool ticked = !window_.IsChecked(box);
  window_.SetChecked(box, ticked);
  return ticked;
}
