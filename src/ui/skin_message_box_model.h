// The skinned message box without its window: the controls and their
// layout per mode, what it paints, how the mouse and the commands drive it,
// and what the two entry functions answer for each way it ended.
#pragma once
#include <cstdint>
#include <string>

#include "ui/button_ctrls.h"
#include "ui/control_input.h"
#include "ui/static_ctrl.h"

// Values the box's buttons send and its result takes.
enum SkinMessageResult : int32_t {
  kSkinMessageClose = 1612,   // the close mark
  kSkinMessageOther = 1628,   // ended any other way (Escape, Alt+F4...)
  kSkinMessageFirst = 1629,   // the first (or only) button
  kSkinMessageSecond = 1630,  // the second button
};
constexpr int32_t kSkinMessageReserved = 1626;  // ends the box; no control sends it

enum SkinMessageMode : int32_t {
  kSkinMessageOneButton = 0,
  kSkinMessageTwoButtons = 1,
};

struct SkinMessageTexts {
  std::wstring title;
  std::wstring message;
  std::wstring firstButton;
  std::wstring secondButton;
};

// Pictures and the font the window side loads (bitmaps 179, 178, 180 for the
// close mark, 176, 174, 177 for the buttons, 175 for the warning sign).
struct SkinMessageArt {
  SkinBitmap close[3] = {nullptr, nullptr, nullptr};
  SkinBitmap button[3] = {nullptr, nullptr, nullptr};
  SkinBitmap icon = nullptr;
  SkinFont font = nullptr;
};

class SkinMessageBoxModel {
 public:
  static constexpr int kDesignWidth = 480;
  static constexpr int kDesignHeight = 225;
  static constexpr SkinColor kTitleBand = SkinRgb(74, 71, 181);
  static constexpr SkinColor kButtonBand = SkinRgb(247, 251, 253);
  static constexpr int kTitleBandHeight = 36;
  static constexpr int kButtonBandHeight = 54;

  SkinMessageBoxModel(ISkinWindow* window, int32_t mode, const SkinMessageTexts& texts,
                      const SkinMessageArt& art);

  // The white client, the title band, the button band, then every control.
  void Paint(ISkinCanvas& canvas);

  int OnMouseMove(int x, int y) { return input_.OnMouseMove(x, y); }
  int OnLButtonDown(int x, int y) { return input_.OnLButtonDown(x, y); }
  int OnLButtonUp(int x, int y) { return input_.OnLButtonUp(x, y); }
  // True when the command ends the box; its value is then the result.
  bool OnCommand(uintptr_t wParam);

  int32_t Mode() const { return mode_; }
  int32_t Result() const { return result_; }

  StaticCtrl& Title() { return title_; }
  ButtonCtrlEx& CloseButton() { return close_; }
  StaticCtrl& Icon() { return icon_; }
  StaticCtrl& Message() { return message_; }
  ButtonCtrlEx& FirstButton() { return first_; }
  ButtonCtrlEx& SecondButton() { return second_; }

 private:
  int32_t mode_;
  int32_t result_ = kSkinMessageOther;
  StaticCtrl title_;
  ButtonCtrlEx close_;
  StaticCtrl icon_;
  StaticCtrl message_;
  ButtonCtrlEx first_;
  ButtonCtrlEx second_;
  ControlInput input_;
  CommonCtrl* drawn_[6];
};

// What ShowSkinMessage answers for the box's result: the close mark 1612,
// the button 1629, anything else 1628.
int32_t ShowSkinMessageAnswer(int32_t boxResult);
// What AskSkinMessage answers: 1629 for the first button, otherwise 1630.
int32_t AskSkinMessageAnswer(int32_t boxResult);
