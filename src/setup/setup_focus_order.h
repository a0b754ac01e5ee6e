// The setup window's controls in the order the keyboard reaches them: the
// window's corner buttons, the band's install button and custom switch, then
// the custom options row by row (the folder box is the system's own edit
// box). The focus starts on the install button, which Enter presses.
#pragma once
#include "setup/setup_window.h"
#include "ui/key_focus.h"

KeyFocus MakeSetupKeyFocus();
