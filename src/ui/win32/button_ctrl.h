// The one member of the control family that wraps a real Windows button: an
// owner-drawn child window whose text and visibility are the window's own.
// No dialog of the setup creates one; it completes the family for dialogs
// that keep native buttons.
#pragma once
#include <windows.h>

#include "ui/common_ctrl.h"

class ButtonCtrl : public CommonCtrl {
 public:
  ButtonCtrl() : CommonCtrl(nullptr, SkinRect{}) {}

  // The real window paints itself on WM_DRAWITEM; nothing to draw here.
  int Draw(ISkinCanvas*) override { return 0; }
  void SetText(const std::wstring& text) override;
  const std::wstring& GetText() const override;
  void SetVisible(bool visible) override;
  bool IsVisible() const override;

  // The dialog's item `id`; its client rectangle becomes the control's.
  virtual bool AttachToDialogItem(HWND dialog, int id);
  virtual bool AttachToWindow(HWND button);
  // WM_DRAWITEM for this button: border colour over the item, the fill of
  // the selected or normal look inset by the border, then the text.
  virtual bool DrawItem(const DRAWITEMSTRUCT& item);
  virtual void SetBorder(int width, COLORREF color) {
    borderWidth_ = width;
    borderColor_ = color;
  }
  virtual void SetFillColors(COLORREF selected, COLORREF normal) {
    selectedFill_ = selected;
    normalFill_ = normal;
  }

 private:
  HWND button_ = nullptr;
  int borderWidth_ = 0;
  COLORREF borderColor_ = 0;
  COLORREF selectedFill_ = 0;
  COLORREF normalFill_ = 0;
};
