#include "setup/win32/setup_dlg.h"

#include <windowsx.h>

#include <mutex>
#include <utility>

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "download/download_progress.h"
#include "resources/resource_ids.h"
#include "setup/setup_focus_order.h"
#include "system/install_log.h"
#include "system/text_convert.h"
#include "ui/win32/wnd_shadow.h"

namespace {

std::wstring LoadStringResource(UINT id) {
  const wchar_t* text = nullptr;
  const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

HICON LoadSetupIcon(int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SETUP),
                                       IMAGE_ICON, GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), LR_SHARED));
}

}  // namespace

SetupDlg::SetupDlg(std::string installOption, std::string installSource)
    : installOption_(std::move(installOption)), installSource_(std::move(installSource)) {
  fixedSize_ = true;
  designWidth_ = kSetupDesignWidth;
  designHeight_ = kSetupDesignHeight;
  // The base never ends this dialog by itself: Escape goes to the controller,
  // which ends it only while the end mask (AllowEnd) lets it, and only after
  // the download stopped and the installation worker ended.
  endMask_ = 0;
}

// The controller goes first: it joins the workers that still use the face
// and the controls.
SetupDlg::~SetupDlg() { controller_.reset(); }

void SetupDlg::DressWindow() {
  // The native folder box is not painted over by the page copies.
  SetWindowLongPtrW(window_, GWL_STYLE, GetWindowLongPtrW(window_, GWL_STYLE) | WS_CLIPCHILDREN);
  SendMessageW(window_, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadSetupIcon(SM_CXICON, SM_CYICON)));
  SendMessageW(window_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(LoadSetupIcon(SM_CXSMICON, SM_CYSMICON)));
  SetWindowTextW(window_, (GetProductNameWide() + L" Installer").c_str());
}

void SetupDlg::AttachKeyboardAndReader() {
  keyboard_ = std::make_unique<DialogKeyboard>(
      MakeSetupKeyFocus(),
      [this](int id) { return controls_->Button(static_cast<SetupControl>(id)); },
      [this](int id) { return id == kCtrlPathEdit ? folderBox_.Handle() : nullptr; });
  keyboard_->Attach(window_);
  DialogKeyboard::RouteKeysFromBox(folderBox_.Handle());
  accessibility_ = std::make_unique<SkinAccessibility>(
      window_, [this] { return AccessibleItems(); },
      [this](int id) {
        if (ButtonCtrlEx* c = controls_->Button(static_cast<SetupControl>(id))) PressLikeClick(*c);
      });
  keyboard_->SetOnFocus([this](int id) { accessibility_->AnnounceFocus(id); });
}

INT_PTR SetupDlg::OnInitDialog(HWND window) {
  CommonDlg::OnInitDialog(window);
  DressWindow();
  SelectLanguage(GetProductNameWide().c_str(), 0);
  pictures_.Load(Scale());
  fonts_.Create();
  controls_ = std::make_unique<SetupControls>(&skinWindow_, pictures_, fonts_, Scale());
  for (ButtonCtrlEx* c : controls_->MouseOrder()) input_.Add(c);
  folderBox_.Create(window_);
  folderBox_.Place(Scale(), fonts_.smallText.get());
  AttachKeyboardAndReader();
  sized_ = true;

  face_ =
      std::make_unique<SetupWindowFace>(*this, designHeight_, pictures_, *controls_, folderBox_);
  controller_ = std::make_unique<SetupController>(*face_, services_);
  SetupIdentity identity;
  identity.installOption = installOption_;
  identity.installSource = installSource_;
  identity.appFrom = WideToAnsi(LoadStringResource(IDS_APP_FROM));
  identity.logPath = WideToAnsi(GetLog().Path());
  controller_->OnInitDialog(identity);
  ::SetTimer(window_, kRepaintTimer, kProgressPeriodMs, nullptr);
  return 1;
}

void SetupDlg::OnDpiChanged() {
  // The controls refer to the pictures, which are made again in place, and
  // draw their design-size fonts at the new scale; the texts are measured
  // again in the fonts of that scale and the rows and buttons laid out anew.
  std::unique_lock<std::recursive_mutex> hold;
  if (controls_) hold = std::unique_lock<std::recursive_mutex>(controls_->Lock());
  pictures_.Load(Scale());
  painter_.Rescale();
  if (!controls_) return;
  controls_->Rescale(pictures_, Scale());
  folderBox_.Place(Scale(), fonts_.smallText.get());
}

INT_PTR SetupDlg::RouteMouse(UINT message, LPARAM lParam) {
  const POINT point = DesignPoint(lParam);
  const int x = point.x, y = point.y;
  INT_PTR taken = 0;
  std::vector<int> before;
  {
    std::lock_guard<std::recursive_mutex> hold(controls_->Lock());
    for (ButtonCtrlEx* c : input_.Controls()) before.push_back(c->GetState());
  }
  switch (message) {
    case WM_MOUSEMOVE:
      input_.OnMouseMove(x, y);
      break;
    case WM_LBUTTONDOWN:
      taken = input_.OnLButtonDown(x, y);
      break;
    default:
      taken = input_.OnLButtonUp(x, y);
      break;
  }
  if (!IsWindow(window_)) return taken;
  std::lock_guard<std::recursive_mutex> hold(controls_->Lock());
  for (size_t i = 0; i < input_.Controls().size() && i < before.size(); ++i) {
    if (input_.Controls()[i]->GetState() != before[i]) {
      face_->Invalidate();
      break;
    }
  }
  return taken;
}

void SetupDlg::OnRepaintTimer() {
  if (controller_->Flow().Page() != kPageWorking) return;
  face_->Invalidate();
  const int percent = controller_->Download().Finished() ? controller_->InstallProgress() / 10
                                                         : controller_->Download().Percent();
  if (percent != announcedPercent_ && accessibility_) {
    announcedPercent_ = percent;
    accessibility_->AnnounceValue(kCtrlLogo);
  }
}

INT_PTR SetupDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!controller_) return 0;
  INT_PTR keyResult = 0;
  if (keyboard_ && keyboard_->OnMessage(message, wParam, lParam, keyResult)) return keyResult;
  switch (message) {
    case WM_CLOSE:
      controller_->OnClose();
      return 1;
    case WM_ERASEBKGND:
      return 1;
    case kMsgRepaint:
      InvalidateRect(window_, nullptr, FALSE);
      UpdateWindow(window_);
      return 1;
    case WM_GETOBJECT: {
      LRESULT object = 0;
      if (!accessibility_ || !accessibility_->OnGetObject(wParam, lParam, object)) return 0;
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, object);
      return 1;
    }
    case WM_TIMER:
      if (wParam == kRepaintTimer) {
        OnRepaintTimer();
      } else {
        controller_->OnTimer(static_cast<int>(wParam));
        face_->Invalidate();  // the countdown line changed
      }
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return RouteMouse(message, lParam);
    default:
      return 0;
  }
}

INT_PTR SetupDlg::OnCommand(WPARAM wParam, LPARAM) {
  if (!controller_) return 0;
  const int command = LOWORD(wParam);
  if (command == IDCANCEL) {
    // Escape ends the dialog at once while the end mask lets it (the download
    // stopped and the worker ended first); otherwise it is a command nothing
    // handles.
    return controller_->OnCancel() ? 1 : 0;
  }
  if (command == kCmdBrowse) {
    const std::wstring folder = folderBox_.Text();
    controller_->TakeBrowsedFolder(BrowseForProgramFolder(Window(), services_, folder));
    return 1;
  }
  const int handled = controller_->OnCommand(command);
  face_->Invalidate();
  return handled;
}

void SetupDlg::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (controller_ && sized_) {
    PaintInMemory(dc, [this](ISkinCanvas& skin) {
      auto& canvas = static_cast<GdiCanvas&>(skin);
      painter_.Paint(canvas, PageParts{pictures_, fonts_, *controls_}, *controller_, designHeight_);
      std::lock_guard<std::recursive_mutex> hold(controls_->Lock());
      keyboard_->DrawMark(canvas, GetProductConfig()->GetTextColors().accent);
    });
  }
  EndPaint(window_, &paint);
}

INT_PTR CALLBACK SetupDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The dialog object comes with WM_INITDIALOG and stays with its window.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lParam);
  auto* dialog = reinterpret_cast<SetupDlg*>(GetWindowLongPtrW(window, DWLP_USER));
  if (dialog == nullptr) return 0;
  SetupWindowShadow().Create(window, true);
  return dialog->DialogProc(window, message, wParam, lParam);
}
