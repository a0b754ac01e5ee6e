// The skinned message box (dialog template 173) and its two entry points.
// The controls, their layout per mode and the results live in
// SkinMessageBoxModel; this class gives it a window, pictures and a font.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ui/skin_message_box_model.h"
#include "ui/win32/common_dlg.h"
#include "ui/win32/dialog_keyboard.h"
#include "ui/win32/skin_accessible.h"
#include "ui/win32/skin_drawing.h"

class SkinMessageBox : public CommonDlg {
 public:
  SkinMessageBox(int32_t mode, const SkinMessageTexts& texts);

  INT_PTR OnInitDialog(HWND window) override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

  int32_t Result() const { return model_ ? model_->Result() : kSkinMessageOther; }

 private:
  // Hover and press looks follow the mouse: a mouse message that changes
  // what a control shows asks for a repaint.
  INT_PTR RouteMouse(UINT message, LPARAM lParam);
  void PaintOn(HDC dc);
  // The pictures at the window's scale, made again when it changes.
  void LoadPictures();
  void OnDpiChanged() override { LoadPictures(); }

  int32_t mode_;
  SkinMessageTexts texts_;
  BMData close_[3];
  BMData button_[3];
  BMData icon_;
  gdi::Font font_;
  std::unique_ptr<SkinMessageBoxModel> model_;
  // Tab among the close mark and the buttons, Enter and Space press.
  std::unique_ptr<DialogKeyboard> keyboard_;
  // The message, the close mark and the buttons for a screen reader.
  std::unique_ptr<SkinAccessibility> accessibility_;
};

// One button: 1612 for the close mark, 1629 for the button, 1628 when the
// box ended any other way (Escape among them).
int32_t ShowSkinMessage(HWND parent, const std::wstring& title, const std::wstring& message,
                        const std::wstring& button);
// Two buttons: 1629 for the first, 1630 for every other ending.
int32_t AskSkinMessage(HWND parent, const std::wstring& title, const std::wstring& message,
                       const std::wstring& firstButton, const std::wstring& secondButton);
