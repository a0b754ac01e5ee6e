/*
 * Builds the keyboard order of the setup window's controls, flagging only the folder edit box with
 * true, and starts the focus on the install button.
 */
#include "setup/setup_focus_order.h"

KeyFocus MakeSetupKeyFocus() {
  return KeyFocus({{kCtrlMinimizeButton},
                   {kCtrlCloseButton},
                   {kCtrlInstallButton},
                   {kCtrlCustomCheck},
                   {kCtrlAcceptCheck},
                   {kCtrlLicenseLink},
                   {kCtrlPathEdit, true},
                   {kCtrlBrowseButton},
                   {kCtrlDesktopCheck},
                   {kCtrlRunAfterCheck},
                   {kCtrlJoinCheck},
                   {kCtrlPrivacyLink}},
                  kCtrlInstallButton);
}
