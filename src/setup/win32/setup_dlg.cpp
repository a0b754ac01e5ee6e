#include "setup/win32/setup_dlg.h"

#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "config/download_site_text.h"
#include "config/localized_text.h"
#include "config/product_answers.h"
#include "resources/resource_ids.h"
#include "setup/install_animation.h"
#include "setup/page_layout.h"
#include "system/install_log.h"
#include "system/text_convert.h"
#include "system/tick_count.h"
#include "ui/info_view_text.h"
#include "ui/win32/info_view_dlg.h"
#include "ui/win32/skin_message_box.h"
#include "ui/win32/wnd_shadow.h"

namespace {

// Repaints of the working page (its progress texts and pictures).
constexpr UINT_PTR kRepaintTimer = 2;
constexpr UINT kRepaintPeriodMs = 100;
constexpr int kBandHeight = 67;
constexpr COLORREF kBandColor = 0xFDFBF7;
constexpr COLORREF kOptionsColor = 0xFFFEFC;
constexpr int kW = kSetupDesignWidth;
constexpr int kH = kSetupDesignHeight;
constexpr int kTextDownloading = 53;
// A worker thread's request to repaint at once (a page change off the window
// thread).
constexpr UINT kMsgRepaint = WM_APP + 11;
// Font heights (design pixels) of the texts that shrink to fit.
constexpr int kButtonFontHeight = 27;  // 20 pt
constexpr int kBodyFontHeight = 14;
constexpr int kSmallestFontHeight = 11;
// Room kept free around the install button's text and beside the labels.
constexpr int kButtonPadding = 10;
constexpr int kLabelGap = 8;
// The check boxes draw their labels this far right of their left edge.
constexpr int kCheckTextOffset = 20;
// The installation ripple advances one frame per 10 ms, however often the
// page is painted.
constexpr uint32_t kRippleFrameMs = 10;
// The colour around the finished picture (0x00RRGGBB as the pixels hold it).
constexpr uint32_t kFinishedKeyColour = 0x7E2342;
// The installation percentage is white; a dark edge around its glyphs keeps
// it readable where the light page or a pale ring lies under it.
constexpr SkinColor kPercentEdgeColour = 0x9A3235;  // COLORREF of the dark accent

std::wstring LoadStringResource(UINT id) {
  const wchar_t* text = nullptr;
  const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

SkinBitmap Pic(const BMData& data) { return FromHandle(data.Handle()); }

// Selects the program folder when the folder dialog has initialised, and once
// more when the dialog's first messages have been handled: a dialog that
// fills or refreshes its tree after initialising (Wine's does, when it opens
// over its owner) otherwise drops the first selection and opens at the top.
// `data` is the folder text, alive while the dialog runs.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) {
    SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    PostMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  }
  return 0;
}

// The face of the download texts and the failure text: the Latin face has
// no kana or kanji, so Japanese texts (a Japanese system, or the Japanese
// table chosen on another one) take the CJK face the other texts use.
const wchar_t* BodyFaceName() {
  return IsJapaneseSystem() || GetLanguageCode() == "JPN" ? SkinCjkFaceName() : DefaultFaceName();
}

}  // namespace

SetupDlg::SetupDlg(std::string installOption, std::string installSource)
    : installOption_(std::move(installOption)), installSource_(std::move(installSource)) {
  fixedSize_ = true;
  designWidth_ = kDesignWidth;
  designHeight_ = kDesignHeight;
  // The base never ends this dialog by itself: Escape goes to the controller,
  // which ends it only while the end mask (AllowEnd) lets it, and only after
  // the download stopped and the installation worker ended.
  endMask_ = 0;
}

SetupDlg::~SetupDlg() { controller_.reset(); }

CommonCtrl* SetupDlg::Control(SetupControl control) const {
  switch (control) {
    case kCtrlInstallButton:
      return installButton_.get();
    case kCtrlCloseButton:
      return closeButton_.get();
    case kCtrlMinimizeButton:
      return minimizeButton_.get();
    case kCtrlCountdownText:
      return countdownText_.get();
    case kCtrlLogo:
      return logo_.get();
    case kCtrlTitleImage:
      return titleImage_.get();
    case kCtrlTitleImageAlt:
      return titleImageAlt_.get();
    case kCtrlVersionLabel:
      return versionLabel_.get();
    case kCtrlCustomCheck:
      return customCheck_.get();
    case kCtrlAcceptCheck:
      return acceptCheck_.get();
    case kCtrlLicenseLink:
      return licenseLink_.get();
    case kCtrlBrowseButton:
      return browseButton_.get();
    case kCtrlDesktopCheck:
      return desktopCheck_.get();
    case kCtrlRunAfterCheck:
      return runAfterCheck_.get();
    case kCtrlJoinCheck:
      return joinCheck_.get();
    case kCtrlPrivacyLink:
      return privacyLink_.get();
    default:
      return nullptr;
  }
}

void SetupDlg::LoadPictures() {
  HINSTANCE module = GetModuleHandleW(nullptr);
  logo190_.LoadBits(module, 190);
  filled183_.LoadBits(module, 183);
  failed182_.LoadBits(module, 182);
  finished185_.LoadBits(module, 185);
  welcome191_.LoadBits(module, 191);
  product132_.LoadBits(module, 132);
  done133_.LoadBits(module, 133);
  const bool is64 = Is64BitEdition();
  title_[0].LoadBits(module, is64 ? 187 : 138);
  title_[1].LoadBits(module, is64 ? 188 : 139);
  const int closeIds[3] = {140, 143, 142}, closeDoneIds[3] = {148, 143, 142};
  const int minIds[3] = {144, 147, 146}, minDoneIds[3] = {149, 151, 150};
  const int browseIds[3] = {169, 170, 171};
  for (int i = 0; i < 3; ++i) {
    close_[i].LoadBits(module, closeIds[i]);
    closeDone_[i].LoadBits(module, closeDoneIds[i]);
    minimize_[i].LoadBits(module, minIds[i]);
    minimizeDone_[i].LoadBits(module, minDoneIds[i]);
    browse_[i].LoadBits(module, browseIds[i]);
  }
  for (int i = 0; i < 4; ++i) {
    box_[i].LoadBits(module, 157 + i);
    custom_[i].LoadBits(module, 165 + i);
  }
  const wchar_t* cjk = SkinCjkFaceName();
  titleFont_ = CreateSkinFont(29, false, window_, cjk);  // 22 pt
  bodyFont_ = CreateSkinFont(kBodyFontHeight, false, window_, BodyFaceName());
  buttonFont_ = CreateSkinFont(kButtonFontHeight, false, window_, cjk);
  smallFont_ = CreateSkinFont(14, false, window_, cjk);
  labelFont_ = CreateSkinFont(12, false, window_, cjk);
}

void SetupDlg::CreateControls() {
  ISkinWindow* owner = &skinWindow_;
  const auto colors = GetProductConfig()->GetInstallButtonColors();
  const auto text = GetProductConfig()->GetTextColors();
  const int m0 = GetLayoutMetric(0), m1 = GetLayoutMetric(1), m2 = GetLayoutMetric(2),
            m3 = GetLayoutMetric(3), m4 = GetLayoutMetric(4);

  installButton_ = std::make_unique<ButtonColorCtrlEx>(
      owner, SkinRect{(kW - m4) / 2, kH - 51, (kW + m4) / 2, kH - 11});
  installButton_->SetValue(kCmdInstall);
  installButton_->SetColors(colors[0], colors[1], colors[2], colors[3]);
  installButton_->SetOuterColors(colors[4], colors[5], colors[6], colors[7]);
  installButton_->SetInnerColors(colors[8], colors[9], colors[10], colors[11]);
  installButton_->SetInset(2);
  installButton_->SetFont(FromHandle(buttonFont_.get()));

  auto button = [&](const SkinRect& rect, int command, BMData* pictures) {
    auto made = std::make_unique<ButtonCtrlEx>(owner, rect);
    made->SetValue(command);
    made->SetBitmaps(Pic(pictures[0]), Pic(pictures[1]), Pic(pictures[2]), Pic(pictures[0]));
    made->SetDrawBitmap(true);
    return made;
  };
  closeButton_ = button(SkinRect{kW - 22, 0, kW - 5, 21}, kCmdClose, close_);
  minimizeButton_ = button(SkinRect{kW - 42, 0, kW - 25, 21}, kCmdMinimize, minimize_);
  browseButton_ = button(SkinRect{549, kH + 43, 578, kH + 69}, kCmdBrowse, browse_);

  auto label = [&](const SkinRect& rect) { return std::make_unique<StaticCtrl>(owner, rect); };
  countdownText_ = label(SkinRect{3, kH - 94, kW - 3, kH - 57});
  countdownText_->SetFont(FromHandle(smallFont_.get()));
  countdownText_->SetTextColor(text[2]);
  countdownText_->SetFormat(25);
  const int lx = kW / 2 - logo190_.Width() / 2;
  const int ly = (kH - 50 - logo190_.Height()) / 2 + 2;
  logo_ = label(SkinRect{lx, ly, lx + 311, ly + 311});
  logo_->SetBitmaps(Pic(logo190_), nullptr, nullptr, nullptr);
  logo_->SetDrawBitmap(true);
  titleImage_ = label(SkinRect{0, 0, 206, 45});
  titleImage_->SetBitmaps(Pic(title_[0]), nullptr, nullptr, nullptr);
  titleImage_->SetDrawBitmap(true);
  titleImageAlt_ = label(SkinRect{0, 0, 206, 45});
  titleImageAlt_->SetBitmaps(Pic(title_[1]), nullptr, nullptr, nullptr);
  titleImageAlt_->SetDrawBitmap(true);
  versionLabel_ = label(SkinRect{13, 39, 413, 59});
  versionLabel_->SetFont(FromHandle(labelFont_.get()));
  versionLabel_->SetTextColor(text[1]);
  versionLabel_->SetFormat(36);

  auto check = [&](const SkinRect& rect, int command, int textId, BMData* pictures) {
    auto made = std::make_unique<CheckButtonCtrlEx>(owner, rect);
    made->SetValue(command);
    made->SetText(textId >= 0 ? GetLocalizedText(textId) : L"");
    made->SetFont(FromHandle(smallFont_.get()));
    made->SetColors(text[2], text[0], text[0], text[2]);
    made->SetFormat(skin_format::kSingleLine | skin_format::kVCenter | skin_format::kLeft);
    made->SetBitmaps(Pic(pictures[0]), Pic(pictures[1]), Pic(pictures[1]), Pic(pictures[0]));
    made->SetCheckedBitmaps(Pic(pictures[2]), Pic(pictures[3]), Pic(pictures[3]), Pic(pictures[2]));
    made->SetDrawBitmap(true);
    const int height = rect.bottom - rect.top;
    made->SetImageRect(0, (height - 14) / 2, 14, 14);
    made->SetTextPartRect(20, 0, rect.right - rect.left - 20, height);
    return made;
  };
  customCheck_ = check(SkinRect{kW - 148, kH - 46, kW - 13, kH - 20}, kCmdCustom, 1, custom_);
  customCheck_->SetImageRect(115, 9, 14, 8);
  // Right-aligned up to the chevron; longer words grow to the left.
  customCheck_->SetTextPartRect(-100, 0, 210, 26);
  customCheck_->SetFormat(skin_format::kSingleLine | skin_format::kVCenter | skin_format::kRight);
  acceptCheck_ = check(SkinRect{44, kH + 8, 44 + m0, kH + 28}, kCmdAccept, 2, box_);
  desktopCheck_ = check(SkinRect{44, kH + 79, kW / 2 + 100, kH + 99}, kCmdDesktop, 4, box_);
  runAfterCheck_ = check(SkinRect{44, kH + 109, kW / 2 + 100, kH + 129}, kCmdRunAfter, 54, box_);
  joinCheck_ = check(SkinRect{44, kH + 139, 44 + m2, kH + 159}, kCmdJoin, 7, box_);

  auto link = [&](const SkinRect& rect, int command, int textId) {
    auto made = std::make_unique<HyLinkCtrlEx>(owner, rect);
    made->SetValue(command);
    made->SetText(GetLocalizedText(textId));
    made->SetFont(FromHandle(smallFont_.get()));
    made->SetColors(text[0], text[0], text[0], text[0]);
    made->SetFormat(skin_format::kSingleLine | skin_format::kVCenter | skin_format::kLeft);
    return made;
  };
  // Each link follows its check box's label: at the metric's place, or
  // further right where the label in this language is wider; the link keeps
  // at least its own text's width.
  const HFONT small = smallFont_.get();
  auto pair = [&](CheckButtonCtrlEx& box, int metric, int linkMetric, int textId, int command,
                  int top) {
    const int right = CheckLabelRight(44, metric, kCheckTextOffset,
                                      MeasureWidth(box.GetText(), small), kLabelGap);
    const SkinRect boxRect{44, top, right, top + 20};
    box.SetRect(boxRect);
    box.SetTextPartRect(kCheckTextOffset, 0, right - 44 - kCheckTextOffset, 20);
    const int width = std::max(linkMetric, MeasureWidth(GetLocalizedText(textId), small) + 4);
    return link(SkinRect{right, top, std::min(right + width, kW - 4), top + 20}, command, textId);
  };
  licenseLink_ = pair(*acceptCheck_, m0, m1, 3, kCmdLicense, kH + 8);
  privacyLink_ = pair(*joinCheck_, m2, m3, 8, kCmdPrivacy, kH + 139);

  // The install button may grow up to the custom box's label (drawn
  // right-aligned, ending 110 pixels right of the box's left edge).
  installBase_ = SkinRect{(kW - m4) / 2, kH - 51, (kW + m4) / 2, kH - 11};
  const int customLabelLeft = kW - 148 + 110 - MeasureWidth(GetLocalizedText(1), small);
  installMaxWidth_ = 2 * (customLabelLeft - kLabelGap - kW / 2);
  FitInstallButton();
  LayOutFailureText();

  for (ButtonCtrlEx* c : std::initializer_list<ButtonCtrlEx*>{
           installButton_.get(), closeButton_.get(), minimizeButton_.get(), customCheck_.get(),
           acceptCheck_.get(), licenseLink_.get(), browseButton_.get(), desktopCheck_.get(),
           runAfterCheck_.get(), joinCheck_.get(), privacyLink_.get()}) {
    input_.Add(c);
  }

  pathEdit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, 44, kH + 43,
                              549 - 44, 26, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (pathEdit_ != nullptr) {
    SendMessageW(pathEdit_, WM_SETFONT, reinterpret_cast<WPARAM>(smallFont_.get()), TRUE);
  }
}

int SetupDlg::MeasureWidth(const std::wstring& text, HFONT font) const {
  gdi::MemoryDc memory(CreateCompatibleDC(nullptr));
  if (!memory) return 0;
  GdiCanvas canvas(memory.get());
  return canvas.TextWidth(text, FromHandle(font));
}

HFONT SetupDlg::FontOf(int height, const wchar_t* face) {
  gdi::Font& font = fitFonts_[{height, face != nullptr ? face : L""}];
  if (!font) font = CreateSkinFont(height, false, window_, face);
  return font.get();
}

void SetupDlg::FitInstallButton() {
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  if (!installButton_) return;
  const std::wstring text = installButton_->GetText();
  // Where the custom box is hidden (the failure page) nothing stands beside
  // the button but the band's edges.
  const bool besideCustom = customCheck_ && customCheck_->IsVisible();
  const ButtonFit fit = FitCentredButton(
      installBase_, besideCustom ? installMaxWidth_ : kW - 40, kButtonPadding, kButtonFontHeight,
      kSmallestFontHeight,
      [&](int height) { return MeasureWidth(text, FontOf(height, SkinCjkFaceName())); });
  installButton_->SetRect(fit.rect);
  installButton_->SetFont(FromHandle(FontOf(fit.fontHeight, SkinCjkFaceName())));
}

void SetupDlg::LayOutFailureText() {
  const CommonRect& logo = logo_->GetRect();
  SkinRect content =
      PictureContentBounds(failed182_.Pixels(), failed182_.Width(), failed182_.Height());
  if (content.Width() > 0) {
    content = SkinRect{content.left + logo.Left(), content.top + logo.Top(),
                       content.right + logo.Left(), content.bottom + logo.Top()};
  }
  failureTextRect_ = FailureTextRect(content, kW, kH - kBandHeight, 30, 6, 36);
  // The largest body font at which the wrapped text stays inside.
  const std::wstring text = GetDownloadFailedText();
  const wchar_t* face = BodyFaceName();
  gdi::MemoryDc memory(CreateCompatibleDC(nullptr));
  const int height = FitFontHeight(kBodyFontHeight, kSmallestFontHeight, [&](int h) {
    if (!memory) return true;
    GdiCanvas canvas(memory.get());
    const SkinRect needed =
        canvas.MeasureText(text, failureTextRect_, skin_format::kWordBreak | skin_format::kCenter,
                           FromHandle(FontOf(h, face)));
    return needed.Height() <= failureTextRect_.Height() &&
           needed.Width() <= failureTextRect_.Width();
  });
  failureFont_ = FontOf(height, face);
  // Centred in the room (a wrapping text is drawn from the top).
  if (memory) {
    GdiCanvas canvas(memory.get());
    const int used =
        canvas
            .MeasureText(text, failureTextRect_, skin_format::kWordBreak | skin_format::kCenter,
                         FromHandle(failureFont_))
            .Height();
    if (used < failureTextRect_.Height()) {
      failureTextRect_.top += (failureTextRect_.Height() - used) / 2;
      failureTextRect_.bottom = failureTextRect_.top + used;
    }
  }
}

INT_PTR SetupDlg::OnInitDialog(HWND window) {
  CommonDlg::OnInitDialog(window);
  // The native folder box is not painted over by the page copies.
  SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_CLIPCHILDREN);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  auto* bigIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXICON),
                                                GetSystemMetrics(SM_CYICON), LR_SHARED));
  auto* smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXSMICON),
                                                  GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  SetWindowTextW(window, (GetProductNameWide() + L" Installer").c_str());

  SelectLanguage(GetProductNameWide().c_str(), 0);
  LoadPictures();
  CreateControls();
  sized_ = true;

  ISetupWindow& face = *this;  // the controller's view of this window
  controller_ = std::make_unique<SetupController>(face, services_);
  SetupIdentity identity;
  identity.installOption = installOption_;
  identity.installSource = installSource_;
  identity.appFrom = WideToAnsi(LoadStringResource(IDS_APP_FROM));
  identity.logPath = WideToAnsi(GetLog().Path());
  controller_->OnInitDialog(identity);
  ::SetTimer(window_, kRepaintTimer, kRepaintPeriodMs, nullptr);
  return 1;
}

INT_PTR SetupDlg::RouteMouse(UINT message, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  INT_PTR taken = 0;
  std::vector<int> before;
  {
    std::lock_guard<std::recursive_mutex> hold(controlsLock_);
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
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  for (size_t i = 0; i < input_.Controls().size() && i < before.size(); ++i) {
    if (input_.Controls()[i]->GetState() != before[i]) {
      Invalidate();
      break;
    }
  }
  return taken;
}

INT_PTR SetupDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!controller_) return 0;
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
    case WM_TIMER:
      if (wParam == kRepaintTimer) {
        if (controller_->Flow().Page() == kPageWorking) Invalidate();
      } else {
        controller_->OnTimer(static_cast<int>(wParam));
        Invalidate();  // the countdown line changed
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
    OnBtnBrowse();
    return 1;
  }
  const int handled = controller_->OnCommand(command);
  Invalidate();
  return handled;
}

void SetupDlg::OnBtnBrowse() {
  std::wstring folder = GetFolderText();
  WriteLog("OnBtnBrower() path = %s", WideToOem(folder).c_str());
  if (!services_.FolderExists(folder)) services_.CreateDirectoryChain(folder);
  const std::wstring title = GetLocalizedText(17);
  BROWSEINFOW info{};
  // Owned by the setup window, the dialog disables it while open: without an
  // owner the window kept taking clicks, so the install button started a run
  // under the open dialog, whose OK then changed the folder that run uses, and
  // a second press of this button opened a second dialog.
  info.hwndOwner = Window();
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = &BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(folder.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) {
    WriteLog("OnBtnBrower()NULL == idl, error = %p",
             reinterpret_cast<void*>(static_cast<uintptr_t>(GetLastError())));
    return;
  }
  wchar_t path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  if (ok) controller_->TakeBrowsedFolder(path);
}

// ISetupWindow ---------------------------------------------------------------

void SetupDlg::ShowControl(SetupControl control, bool show) {
  if (control == kCtrlPathEdit) {
    if (pathEdit_ != nullptr) ShowWindow(pathEdit_, show ? SW_SHOW : SW_HIDE);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  if (CommonCtrl* c = Control(control)) c->SetVisible(show);
}

void SetupDlg::EnableControl(SetupControl control, bool enable) {
  if (control == kCtrlPathEdit) {
    if (pathEdit_ != nullptr) EnableWindow(pathEdit_, enable ? TRUE : FALSE);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  if (CommonCtrl* c = Control(control)) c->SetEnabled(enable);
}

void SetupDlg::SetControlText(SetupControl control, const std::wstring& text) {
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  if (CommonCtrl* c = Control(control)) c->SetText(text);
  if (control == kCtrlInstallButton) FitInstallButton();
}

void SetupDlg::SetChecked(SetupControl control, bool checked) {
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  if (auto* c = dynamic_cast<CheckButtonCtrl*>(Control(control))) c->SetChecked(checked);
}

bool SetupDlg::IsChecked(SetupControl control) {
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  auto* c = dynamic_cast<CheckButtonCtrl*>(Control(control));
  return c != nullptr && c->IsChecked();
}

void SetupDlg::StyleFinishedPage() {
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  closeButton_->SetBitmaps(Pic(closeDone_[0]), Pic(closeDone_[1]), Pic(closeDone_[2]),
                           Pic(closeDone_[0]));
  minimizeButton_->SetBitmaps(Pic(minimizeDone_[0]), Pic(minimizeDone_[1]), Pic(minimizeDone_[2]),
                              Pic(minimizeDone_[0]));
  // The finished page's button is 200 pixels wider and has the whole band.
  if (installBase_.Width() < kW - 100) {
    installBase_ = SkinRect{installBase_.left - 100, installBase_.top, installBase_.right + 100,
                            installBase_.bottom};
  }
  installMaxWidth_ = kW - 40;
  FitInstallButton();
  installButton_->SetColors(0xBF5300, 0x9300DF, 0xBF5300, 0xD7D7D7);
  installButton_->SetOuterColors(0, 0, 0, 0);
  installButton_->SetInnerColors(0, 0, 0, 0);
}

std::wstring SetupDlg::GetFolderText() {
  if (pathEdit_ == nullptr) return std::wstring();
  wchar_t buffer[520] = {};
  GetWindowTextW(pathEdit_, buffer, 520);
  return buffer;
}

void SetupDlg::SetFolderText(const std::wstring& folder) {
  if (pathEdit_ != nullptr) SetWindowTextW(pathEdit_, folder.c_str());
}

void SetupDlg::SetTimer(int id, unsigned periodMs) {
  ::SetTimer(window_, static_cast<UINT_PTR>(id), periodMs, nullptr);
}

void SetupDlg::KillTimer(int id) { ::KillTimer(window_, static_cast<UINT_PTR>(id)); }

void SetupDlg::SetDesignHeight(int height) {
  if (height == designHeight_) return;
  designHeight_ = height;
  RECT rect{};
  GetWindowRect(window_, &rect);
  MoveWindow(window_, rect.left, rect.top, rect.right - rect.left, ScaleByDpi(height), TRUE);
  Invalidate();
}

void SetupDlg::Minimize() { ShowWindow(window_, SW_MINIMIZE); }

bool SetupDlg::AskQuestion(const std::wstring& title, const std::wstring& text,
                           const std::wstring& yes, const std::wstring& no) {
  return AskSkinMessage(window_, title, text, yes, no) == 1629;
}

void SetupDlg::ShowMessage(const std::wstring& title, const std::wstring& text,
                           const std::wstring& button) {
  ShowSkinMessage(window_, title, text, button);
}

void SetupDlg::ShowPlainMessage(const std::wstring& text, const std::wstring& caption) {
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

void SetupDlg::PostClose() { PostMessageW(window_, WM_CLOSE, 0, 0); }

void SetupDlg::AnswerSentMessages(unsigned milliseconds) {
  // Returns as soon as a message is sent to this thread (or the time is up);
  // the peek then delivers the sent messages and removes nothing posted.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_SENDMESSAGE);
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void SetupDlg::WriteInfoView(const std::string& text) { AddInfoViewLine(text.c_str()); }

void SetupDlg::Hide() {
  ::KillTimer(window_, kRepaintTimer);
  ShowWindow(window_, SW_HIDE);
}

void SetupDlg::EndDialog() {
  SetUnhandledExceptionFilter(nullptr);
  ::EndDialog(window_, 0);
}

void SetupDlg::Invalidate() {
  if (window_ == nullptr) return;
  if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId()) {
    InvalidateRect(window_, nullptr, FALSE);
  } else {
    // A page change on a worker (the download's end, the installation's
    // end): the window thread repaints at once rather than leaving the old
    // page up until its next paint.
    PostMessageW(window_, kMsgRepaint, 0, 0);
  }
}

// Painting ---------------------------------------------------------------------

void SetupDlg::DrawControls(ISkinCanvas& canvas) {
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  for (CommonCtrl* c : std::initializer_list<CommonCtrl*>{
           logo_.get(), titleImage_.get(), titleImageAlt_.get(), versionLabel_.get(),
           countdownText_.get(), customCheck_.get(), acceptCheck_.get(), licenseLink_.get(),
           browseButton_.get(), desktopCheck_.get(), runAfterCheck_.get(), joinCheck_.get(),
           privacyLink_.get(), installButton_.get(), closeButton_.get(), minimizeButton_.get()}) {
    if (c != nullptr) c->Draw(&canvas);
  }
}

void SetupDlg::DrawPixels(HDC dc, const std::vector<uint32_t>& pixels, int x, int y, int width,
                          int height) {
  if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                    static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
}

void SetupDlg::DrawCircularProgress(HDC dc, int percent) {
  const int width = logo190_.Width(), height = logo190_.Height();
  if (width == 0 || filled183_.Width() != width || filled183_.Height() != height) return;
  CircularWipe(logo190_.Pixels(), filled183_.Pixels(), width, height, percent, wipe_);
  const CommonRect& r = logo_->GetRect();
  DrawPixels(dc, wipe_, r.Left(), r.Top(), width, height);
}

void SetupDlg::DrawDownloadPage(GdiCanvas& canvas) {
  canvas.Blit(Pic(welcome191_), 0, 0, kW, kH);
  // The snapshot never waits for the transfers (it may be the engine's copy
  // of up to 100 ms ago); the circle's percentage is read after it, so the
  // picture is never older than the texts beside it.
  ProgressSnapshot snapshot;
  const bool known = controller_->Download().GetProgress(snapshot);
  DrawCircularProgress(canvas.Dc(), controller_->Download().Percent());
  const uint64_t done = known ? static_cast<uint32_t>(snapshot.bytesWritten) : 0;
  const uint64_t total = known ? static_cast<uint32_t>(snapshot.fileSize) : 0;
  // The testers' view shows the same ranges (it refreshes once a second and
  // does nothing when it is not open).
  if (known) UpdateInfoView(ToInfoRanges(snapshot.ranges));
  uint32_t running = 0;
  for (const auto& range : snapshot.ranges) {
    if (range.second.status == E_Status_Runing) running += range.second.speed;
  }
  const uint32_t now = GetTickCount32();
  const uint32_t shown = speed_.Update(done, now);
  const uint32_t average = AverageSpeed(done, now, controller_->Download().StartTick());
  const DownloadPageTexts texts = MakeDownloadPageTexts(done, total, shown);
  const SkinColor colour = GetProductConfig()->GetTextColors()[0];
  SkinFont body = FromHandle(bodyFont_.get());
  const unsigned line = skin_format::kSingleLine | skin_format::kVCenter;
  if (texts.transferring) {
    canvas.DrawText(texts.speed, SkinRect{20, kH - 47, 120, kH - 27}, line | skin_format::kLeft,
                    colour, body);
    canvas.DrawText(texts.percent, SkinRect{kW - 120, kH - 47, kW - 20, kH - 27},
                    line | skin_format::kRight, colour, body);
    // Centred between the speed and the percentage: the whole gap, as the
    // CJK face needs more than 300 pixels for this line.
    canvas.DrawText(GetLocalizedText(kTextDownloading), SkinRect{120, kH - 47, kW - 120, kH - 27},
                    line | skin_format::kCenter, colour, body);
  } else {
    canvas.DrawText(GetLocalizedText(texts.waitingText), SkinRect{40, kH - 47, kW - 40, kH - 27},
                    line | skin_format::kCenter, colour, body);
  }
  if (StatsRecord* stats = controller_->Stats()) {
    stats->OnProgress(texts.percentValue, static_cast<int32_t>(running),
                      static_cast<int32_t>(average), controller_->Download().UsedFallback());
  }
}

void SetupDlg::DrawInstallPage(GdiCanvas& canvas) {
  const CommonRect& r = logo_->GetRect();
  const int perMille = controller_->InstallProgress();
  if (finished185_.Width() == kW && finished185_.Height() == kH) {
    // Rings spread from the bottom centre while the clean page grows with
    // the progress.
    const uint32_t now = GetTickCount32();
    if (!ripple_) {
      ripple_ = std::make_unique<RippleAnimation>(kW, kH, kW / 2, kH - 50);
      rippleTick_ = now;
    }
    const uint32_t frames = (now - rippleTick_) / kRippleFrameMs;
    rippleTick_ += frames * kRippleFrameMs;
    ripple_->Draw(finished185_.Pixels(), product132_.Pixels(), product132_.Width(),
                  product132_.Height(), r.Left(), r.Top(), perMille, now, static_cast<int>(frames),
                  rippleFrame_);
    DrawPixels(canvas.Dc(), rippleFrame_, 0, 0, kW, kH);
  } else {
    canvas.Blit(Pic(finished185_), 0, 0, kW, kH);
    canvas.Blit(Pic(product132_), r.Left(), r.Top(), product132_.Width(), product132_.Height());
  }
  if (controller_->Flow().Animation() == kAnimInstalling) {
    const std::wstring text = std::to_wstring(perMille / 10) + L"%";
    const SkinRect place{kW / 2 - 50, kH - 80, kW / 2 + 50, kH - 20};
    const unsigned format = skin_format::kSingleLine | skin_format::kVCenter | skin_format::kCenter;
    SkinFont font = FromHandle(titleFont_.get());
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        canvas.DrawText(
            text, SkinRect{place.left + dx, place.top + dy, place.right + dx, place.bottom + dy},
            format, kPercentEdgeColour, font);
      }
    }
    canvas.DrawText(text, place, format, 0xFFFFFF, font);
  }
  DrawControls(canvas);
}

void SetupDlg::DrawFailurePage(GdiCanvas& canvas) {
  canvas.Fill(SkinRect{0, 0, kW, kH}, 0xFFFFFF);
  const CommonRect& r = logo_->GetRect();
  canvas.Blit(Pic(failed182_), r.Left(), r.Top(), failed182_.Width(), failed182_.Height());
  canvas.Fill(SkinRect{0, kH - kBandHeight, kW, kH}, kBandColor);
  // Under the picture's content, in the largest body font that fits there.
  canvas.DrawText(GetDownloadFailedText(), failureTextRect_,
                  skin_format::kWordBreak | skin_format::kCenter,
                  GetProductConfig()->GetTextColors()[3], FromHandle(failureFont_));
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  installButton_->Draw(&canvas);
  closeButton_->Draw(&canvas);
}

void SetupDlg::PaintPage(GdiCanvas& canvas) {
  const int height = designHeight_;
  switch (controller_->Flow().Page()) {
    case kPageWelcome:
      canvas.Blit(Pic(welcome191_), 0, 0, kW, kH);
      if (height > kH) canvas.Fill(SkinRect{0, kH, kW, height}, kOptionsColor);
      canvas.Fill(SkinRect{0, kH - kBandHeight, kW, kH}, kBandColor);
      DrawControls(canvas);
      break;
    case kPageWorking:
      ShowControl(kCtrlCountdownText, false);
      if (controller_->Download().Finished()) {
        DrawInstallPage(canvas);
      } else {
        DrawDownloadPage(canvas);
      }
      break;
    case kPageFinished:
      if (controller_->Flow().Animation() == kAnimFinished && finished185_.Width() == kW &&
          finished185_.Height() == kH) {
        // The picture's key-coloured surroundings are skipped so the page
        // shows through around it.
        const CommonRect& r = logo_->GetRect();
        finishedFrame_ = finished185_.Pixels();
        DrawKeyed(done133_.Pixels(), done133_.Width(), done133_.Height(), kFinishedKeyColour,
                  finishedFrame_, kW, r.Left() + 50, r.Top());
        DrawPixels(canvas.Dc(), finishedFrame_, 0, 0, kW, kH);
      } else {
        canvas.Blit(Pic(finished185_), 0, 0, kW, kH);
      }
      canvas.Fill(SkinRect{0, kH - kBandHeight, kW, kH}, kBandColor);
      DrawControls(canvas);
      break;
    default:
      DrawFailurePage(canvas);
      break;
  }
}

void SetupDlg::OnPaint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  if (controller_ && sized_) {
    PaintInMemory(dc, [this](ISkinCanvas& canvas) { PaintPage(static_cast<GdiCanvas&>(canvas)); });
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
