/*
 * Runs a modal skinned message box with one or two buttons. RunBox puts a new SkinMessageBox in a
 * static slot and runs the dialog's modal loop, where the procedure passes messages to that box.
 * When the loop ends, RunBox reads the result and destroys the box. OnInitDialog loads the
 * pictures, builds the model that draws and tracks the buttons, and attaches keyboard focus
 * handling and screen-reader support. Mouse input goes to the model, and a command the model
 * accepts closes the window.
 */
#include "ui/win32/skin_message_box.h"

#include <windowsx.h>

#include "resources/resource_ids.h"

namespace {

// The one box open at a time; its dialog procedure forwards to it.
std::unique_ptr<SkinMessageBox>& CurrentBox() {
  static std::unique_ptr<SkinMessageBox> box;
  return box;
}

INT_PTR CALLBACK SkinMessageBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SkinMessageBox* box = CurrentBox().get();
  // Messages that arrive while no box exists are left to the default dialog handling.
  if (box == nullptr) return 0;
  return box->DialogProc(window, message, wParam, lParam);
}

int32_t RunBox(HWND parent, int32_t mode, const SkinMessageTexts& texts) {
  CurrentBox() = std::make_unique<SkinMessageBox>(mode, texts);
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SKIN_MESSAGE), parent,
                  &SkinMessageBoxProc, 0);
  // Read after DialogBoxParamW returns, when the dialog has ended but the object still exists.
  const int32_t result = CurrentBox()->Result();
  CurrentBox().reset();
  return result;
}

}  // namespace

SkinMessageBox::SkinMessageBox(int32_t mode, const SkinMessageTexts& texts)
    : mode_(mode), texts_(texts) {
  // Fixes the base's design size to the model's constants instead of the template's.
  fixedSize_ = true;
  designWidth_ = SkinMessageBoxModel::kDesignWidth;
  designHeight_ = SkinMessageBoxModel::kDesignHeight;
}

INT_PTR SkinMessageBox::OnInitDialog(HWND window) {
  CommonDlg::OnInitDialog(window);
  SetWindowTextW(window, texts_.title.c_str());
  LoadPictures();
  SkinMessageArt art;
  // Index 0, 1 and 2 are the normal, hover and pressed pictures, in the order LoadPictures loads
  // them.
  for (int i = 0; i < 3; ++i) {
    art.close[i] = FromPicture(close_[i]);
    art.button[i] = FromPicture(button_[i]);
  }
  art.icon = FromPicture(icon_);
  font_ = CreateSkinFont(14, false, SkinCjkFaceName());
  art.font = FromHandle(font_.get());
  model_ = std::make_unique<SkinMessageBoxModel>(&skinWindow_, mode_, texts_, art);
  // In reading order: the close mark, then the buttons; the first is the
  // default.
  enum { kClose, kFirst, kSecond, kMessage };
  // kSecond maps to null in one-button mode, so there neither the accessibility list nor a press
  // ever reaches the second button.
  auto button = [this](int id) -> ButtonCtrlEx* {
    if (id == kClose) return &model_->CloseButton();
    if (id == kFirst) return &model_->FirstButton();
    return id == kSecond && mode_ == kSkinMessageTwoButtons ? &model_->SecondButton() : nullptr;
  };
  keyboard_ = std::make_unique<DialogKeyboard>(KeyFocus({{kClose}, {kFirst}, {kSecond}}, kFirst),
                                               button, nullptr);
  keyboard_->Attach(window);
  accessibility_ = std::make_unique<SkinAccessibility>(
      window,
      [this, button] {
        // The message text is listed first as read-only static text, then whichever buttons exist.
        std::vector<AccItem> items{
            DescribeControl(kMessage, model_->Message(), AccRole::kStaticText, false)};
        const int focused = keyboard_->Focused();
        for (int id : {kClose, kFirst, kSecond}) {
          if (const ButtonCtrlEx* b = button(id)) {
            items.push_back(DescribeControl(
                id, *b, AccRole::kPushButton, id == focused,
                id == kClose ? SystemCommandName(window_, SC_CLOSE) : std::wstring()));
          }
        }
        return items;
      },
      [button](int id) {
        if (ButtonCtrlEx* b = button(id)) PressLikeClick(*b);
      });
  // Set only after accessibility_ exists, because the callback calls it.
  keyboard_->SetOnFocus([this](int id) { accessibility_->AnnounceFocus(id); });
  return 1;
}

void SkinMessageBox::LoadPictures() {
  const int closeIds[3] = {IDB_MSG_CLOSE_NORMAL, IDB_MSG_CLOSE_HOVER, IDB_MSG_CLOSE_PRESSED};
  const int buttonIds[3] = {IDB_MSG_BUTTON_NORMAL, IDB_MSG_BUTTON_HOVER, IDB_MSG_BUTTON_PRESSED};
  for (int i = 0; i < 3; ++i) {
    close_[i].Load(closeIds[i], Scale());
    button_[i].Load(buttonIds[i], Scale());
  }
  icon_.Load(IDB_MSG_WARNING, Scale());
}

// Converts the cursor to design coordinates, hands it to the model, and repaints once if any
// button's state changed.
INT_PTR SkinMessageBox::RouteMouse(UINT message, LPARAM lParam) {
  if (!model_) return 0;
  const POINT point = DesignPoint(lParam);
  const int x = point.x, y = point.y;
  const ButtonCtrlEx* buttons[3] = {&model_->CloseButton(), &model_->FirstButton(),
                                    &model_->SecondButton()};
  int before[3];
  for (int i = 0; i < 3; ++i) before[i] = buttons[i]->GetState();
  INT_PTR taken = 0;
  switch (message) {
    case WM_MOUSEMOVE:
      model_->OnMouseMove(x, y);
      break;
    case WM_LBUTTONDOWN:
      taken = model_->OnLButtonDown(x, y);
      break;
    // This branch handles WM_LBUTTONUP, the only other message OnMessage routes here.
    default:
      taken = model_->OnLButtonUp(x, y);
      break;
  }
  // A click may have ended the box already; only a live window repaints.
  if (model_ && IsWindow(window_)) {
    for (int i = 0; i < 3; ++i) {
      if (buttons[i]->GetState() != before[i]) {
        InvalidateRect(window_, nullptr, FALSE);
        break;
      }
    }
  }
  return taken;
}

INT_PTR SkinMessageBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR keyResult = 0;
  // The keyboard handler sees every message first; when it takes one, its result is returned.
  if (keyboard_ && keyboard_->OnMessage(message, wParam, lParam, keyResult)) return keyResult;
  switch (message) {
    case WM_GETOBJECT: {
      LRESULT object = 0;
      if (!accessibility_ || !accessibility_->OnGetObject(wParam, lParam, object)) return 0;
      // A dialog procedure returns a message's result through DWLP_MSGRESULT and returns 1 to say
      // it was handled.
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, object);
      return 1;
    }
    case WM_ERASEBKGND:
      // Reporting the background as erased stops the system from clearing it before OnPaint draws
      // the whole client.
      return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return RouteMouse(message, lParam);
    default:
      return 0;
  }
}

INT_PTR SkinMessageBox::OnCommand(WPARAM wParam, LPARAM) {
  // Only commands the model accepts end the box; the rest fall through unhandled.
  if (!model_ || !model_->OnCommand(wParam)) return 0;
  // The dialog manager answers WM_CLOSE with IDCANCEL, which ends the box.
  PostMessageW(window_, WM_CLOSE, 0, 0);
  return 1;
}

void SkinMessageBox::PaintOn(HDC dc) {
  PaintInMemory(dc, [this](ISkinCanvas& canvas) {
    model_->Paint(canvas);
    // The focus mark is drawn after the model, so it sits on top of the buttons.
    if (keyboard_) keyboard_->DrawMark(canvas, SkinMessageBoxModel::kTitleBand);
  });
}

void SkinMessageBox::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (dc != nullptr && model_) PaintOn(dc);
  // EndPaint runs even when nothing was drawn, so the update region is still validated.
  EndPaint(window_, &paint);
}

int32_t ShowSkinMessage(HWND parent, const std::wstring& title, const std::wstring& message,
                        const std::wstring& button) {
  // One-button boxes pass an empty second text; the raw result is mapped by ShowSkinMessageAnswer.
  return ShowSkinMessageAnswer(
      RunBox(parent, kSkinMessageOneButton, SkinMessageTexts{title, message, button, L""}));
}

int32_t AskSkinMessage(HWND parent, const std::wstring& title, const std::wstring& message,
                       const std::wstring& firstButton, const std::wstring& secondButton) {
  return AskSkinMessageAnswer(RunBox(parent, kSkinMessageTwoButtons,
                                     SkinMessageTexts{title, message, firstButton, secondButton}));
}
