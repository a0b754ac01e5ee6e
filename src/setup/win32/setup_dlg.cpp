#include "setup/win32/setup_dlg.h"

#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "resources/resource_ids.h"
#include "setup/install_animation.h"
#include "setup/page_layout.h"
#include "setup/setup_focus_order.h"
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
// The light band under the welcome, finished and failure pages' pictures,
// and the area of the custom options below the page.
constexpr COLORREF kBandColor = 0xFDFBF7;
constexpr COLORREF kOptionsColor = 0xFFFEFC;
// The page's size in design pixels.
constexpr int kW = kSetupDesignWidth;
constexpr int kH = kSetupDesignHeight;
// A worker thread's request to repaint at once (a page change off the window
// thread).
constexpr UINT kMsgRepaint = WM_APP + 11;
// The installation ripple advances one frame per 10 ms, however often the
// page is painted.
constexpr uint32_t kRippleFrameMs = 10;
// The installation percentage is white; a dark edge around its glyphs keeps
// it readable where the light page or a pale ring lies under it.
constexpr SkinColor kPercentEdgeColour = 0x9A3235;  // COLORREF of the dark accent

std::wstring LoadStringResource(UINT id) {
  const wchar_t* text = nullptr;
  const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

SkinBitmap Pic(const BMData& data) { return FromPicture(data); }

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
// no kana, kanji or hanzi, so Japanese and Chinese texts (on a Japanese
// system, or those tables chosen on another one) take the CJK face the other
// texts use. Without it the Chinese failure text showed empty boxes.
const wchar_t* BodyFaceName() {
  return IsJapaneseSystem() || BodyNeedsCjkFace(GetLanguageCode()) ? SkinCjkFaceName()
                                                                   : DefaultFaceName();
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
  const DpiScale& scale = Scale();
  logoOutline_.Load(IDB_LOGO_OUTLINE, scale);
  logoFilled_.Load(IDB_LOGO_FILLED, scale);
  failurePicture_.Load(IDB_FAILURE_PICTURE, scale);
  finishedBackground_.Load(IDB_FINISHED_BACKGROUND, scale);
  welcomeBackground_.Load(IDB_WELCOME_BACKGROUND, scale);
  productPicture_.Load(IDB_PRODUCT_PICTURE, scale);
  // Key-coloured around it, as the page shows through there.
  finishedPicture_.Load(IDB_FINISHED_PICTURE, scale, BMData::kKeyed);
  const bool is64 = Is64BitEdition();
  // The title stands on each page's own background.
  title_[0].Load(is64 ? IDB_TITLE_X64_DIMMED : IDB_TITLE_DIMMED, scale, BMData::kKeyed);
  title_[1].Load(is64 ? IDB_TITLE_X64 : IDB_TITLE, scale, BMData::kKeyed);
  // Normal, hover, pressed.
  const int closeIds[3] = {IDB_CLOSE_NORMAL, IDB_CLOSE_HOVER, IDB_CLOSE_PRESSED};
  const int closeDoneIds[3] = {IDB_FINISHED_CLOSE_NORMAL, IDB_CLOSE_HOVER, IDB_CLOSE_PRESSED};
  const int minIds[3] = {IDB_MINIMIZE_NORMAL, IDB_MINIMIZE_HOVER, IDB_MINIMIZE_PRESSED};
  const int minDoneIds[3] = {IDB_FINISHED_MINIMIZE_NORMAL, IDB_FINISHED_MINIMIZE_HOVER,
                             IDB_FINISHED_MINIMIZE_PRESSED};
  const int browseIds[3] = {IDB_FOLDER_NORMAL, IDB_FOLDER_HOVER, IDB_FOLDER_PRESSED};
  // Off, off under the mouse, on, on under the mouse.
  const int boxIds[4] = {IDB_CHECK_OFF, IDB_CHECK_OFF_HOVER, IDB_CHECK_ON, IDB_CHECK_ON_HOVER};
  const int customIds[4] = {IDB_CHEVRON_DOWN, IDB_CHEVRON_DOWN_HOVER, IDB_CHEVRON_UP,
                            IDB_CHEVRON_UP_HOVER};
  for (int i = 0; i < 3; ++i) {
    close_[i].Load(closeIds[i], scale);
    closeDone_[i].Load(closeDoneIds[i], scale);
    minimize_[i].Load(minIds[i], scale);
    minimizeDone_[i].Load(minDoneIds[i], scale);
    browse_[i].Load(browseIds[i], scale);
  }
  for (int i = 0; i < 4; ++i) {
    box_[i].Load(boxIds[i], scale);
    custom_[i].Load(customIds[i], scale);
  }
}

void SetupDlg::CreateFonts() {
  const wchar_t* cjk = SkinCjkFaceName();
  titleFont_ = CreateSkinFont(29, false, cjk);  // 22 pt
  bodyFont_ = CreateSkinFont(kBodyFontHeight, false, BodyFaceName());
  buttonFont_ = CreateSkinFont(kButtonFontHeight, false, cjk);
  smallFont_ = CreateSkinFont(14, false, cjk);
  labelFont_ = CreateSkinFont(12, false, cjk);
}

void SetupDlg::CreateControls() {
  ISkinWindow* owner = &skinWindow_;
  const InstallButtonColors colors = GetProductConfig()->GetInstallButtonColors();
  const TextColors text = GetProductConfig()->GetTextColors();
  LayoutMetrics metrics{};
  for (size_t i = 0; i < metrics.size(); ++i) metrics[i] = GetLayoutMetric(static_cast<int>(i));
  measure_ = std::make_unique<GdiTextMeasure>(SkinCjkFaceName(), BodyFaceName());
  layoutMeasure_ = std::make_unique<ScaledTextMeasure>(*measure_, Scale());
  const std::wstring siteName = AnsiToWide(GetProductConfig()->GetDownloadSiteName());
  layout_ = LayOutPages(LoadPageTexts(GetLocalizedTexts(), siteName), metrics,
                        FailurePictureContent(), *layoutMeasure_);

  installButton_ = std::make_unique<ButtonColorCtrlEx>(owner, InstallButtonBase(metrics));
  installButton_->SetValue(kCmdInstall);
  installButton_->SetColors(colors.text.normal, colors.text.hover, colors.text.pressed,
                            colors.text.disabled);
  installButton_->SetOuterColors(colors.outerFill.normal, colors.outerFill.hover,
                                 colors.outerFill.pressed, colors.outerFill.disabled);
  installButton_->SetInnerColors(colors.innerFill.normal, colors.innerFill.hover,
                                 colors.innerFill.pressed, colors.innerFill.disabled);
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
  countdownText_->SetTextColor(text.countdown);
  countdownText_->SetFormat(skin_format::kCenter | skin_format::kBottom | skin_format::kWordBreak);
  const int lx = kW / 2 - logoOutline_.Width() / 2;
  const int ly = (kH - 50 - logoOutline_.Height()) / 2 + 2;
  logo_ = label(SkinRect{lx, ly, lx + 311, ly + 311});
  logo_->SetBitmaps(Pic(logoOutline_), nullptr, nullptr, nullptr);
  logo_->SetDrawBitmap(true);
  titleImage_ = label(SkinRect{0, 0, 206, 45});
  titleImage_->SetBitmaps(Pic(title_[0]), nullptr, nullptr, nullptr);
  titleImage_->SetDrawBitmap(true);
  titleImageAlt_ = label(SkinRect{0, 0, 206, 45});
  titleImageAlt_->SetBitmaps(Pic(title_[1]), nullptr, nullptr, nullptr);
  titleImageAlt_->SetDrawBitmap(true);
  versionLabel_ = label(SkinRect{13, 39, 413, 59});
  versionLabel_->SetFont(FromHandle(labelFont_.get()));
  versionLabel_->SetTextColor(text.versionLabel);
  versionLabel_->SetFormat(skin_format::kLeft | skin_format::kVCenter | skin_format::kSingleLine);

  auto check = [&](const SkinRect& rect, int command, TextId textId, BMData* pictures) {
    auto made = std::make_unique<CheckButtonCtrlEx>(owner, rect);
    made->SetValue(command);
    made->SetText(GetLocalizedText(textId));
    made->SetFont(FromHandle(smallFont_.get()));
    made->SetColors(text.countdown, text.accent, text.accent, text.countdown);
    made->SetFormat(skin_format::kSingleLine | skin_format::kVCenter | skin_format::kLeft);
    made->SetBitmaps(Pic(pictures[0]), Pic(pictures[1]), Pic(pictures[1]), Pic(pictures[0]));
    made->SetCheckedBitmaps(Pic(pictures[2]), Pic(pictures[3]), Pic(pictures[3]), Pic(pictures[2]));
    made->SetDrawBitmap(true);
    const int height = rect.bottom - rect.top;
    made->SetImageRect(0, (height - 14) / 2, 14, 14);
    made->SetTextPartRect(20, 0, rect.right - rect.left - 20, height);
    return made;
  };
  customCheck_ =
      check(SkinRect{kW - 148, kH - 46, kW - 13, kH - 20}, kCmdCustom, TextId::kCustom, custom_);
  customCheck_->SetImageRect(115, 9, 14, 8);
  // Right-aligned up to the chevron; longer words grow to the left.
  customCheck_->SetTextPartRect(-100, 0, 210, 26);
  customCheck_->SetFormat(skin_format::kSingleLine | skin_format::kVCenter | skin_format::kRight);
  acceptCheck_ = check(layout_.accept.check, kCmdAccept, TextId::kAccept, box_);
  desktopCheck_ = check(layout_.desktop.check, kCmdDesktop, TextId::kCreateDesktopShortcut, box_);
  runAfterCheck_ = check(layout_.runAfter.check, kCmdRunAfter, TextId::kStartAfterInstall, box_);
  joinCheck_ = check(layout_.join.check, kCmdJoin, TextId::kJoin, box_);

  auto link = [&](const OptionRow& place, int command, TextId textId) {
    auto made = std::make_unique<HyLinkCtrlEx>(owner, place.link);
    made->SetValue(command);
    made->SetText(GetLocalizedText(textId));
    made->SetColors(text.accent, text.accent, text.accent, text.accent);
    made->SetFormat(skin_format::kSingleLine | skin_format::kVCenter | skin_format::kLeft);
    return made;
  };
  licenseLink_ = link(layout_.accept, kCmdLicense, TextId::kUserLicenseAgreement);
  privacyLink_ = link(layout_.join, kCmdPrivacy, TextId::kImprovementProgram);
  PlaceOptionRows();

  // The install button may grow up to the custom box's label.
  installBase_ = InstallButtonBase(metrics);
  installMaxWidth_ = layout_.installMaxWidth;
  FitInstallButton();

  for (ButtonCtrlEx* c : std::initializer_list<ButtonCtrlEx*>{
           installButton_.get(), closeButton_.get(), minimizeButton_.get(), customCheck_.get(),
           acceptCheck_.get(), licenseLink_.get(), browseButton_.get(), desktopCheck_.get(),
           runAfterCheck_.get(), joinCheck_.get(), privacyLink_.get()}) {
    input_.Add(c);
  }

  pathEdit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 0,
                              window_, nullptr, GetModuleHandleW(nullptr), nullptr);
  PlaceFolderBox();
  keyboard_ = std::make_unique<DialogKeyboard>(
      MakeSetupKeyFocus(),
      [this](int id) {
        return dynamic_cast<ButtonCtrlEx*>(Control(static_cast<SetupControl>(id)));
      },
      [this](int id) { return id == kCtrlPathEdit ? pathEdit_ : nullptr; });
  keyboard_->Attach(window_);
  DialogKeyboard::RouteKeysFromBox(pathEdit_);
  accessibility_ = std::make_unique<SkinAccessibility>(
      window_, [this] { return AccessibleItems(); },
      [this](int id) {
        if (auto* c = dynamic_cast<ButtonCtrlEx*>(Control(static_cast<SetupControl>(id)))) {
          PressLikeClick(*c);
        }
      });
  keyboard_->SetOnFocus([this](int id) { accessibility_->AnnounceFocus(id); });
}

void SetupDlg::PlaceOptionRows() {
  // The option rows as the language's texts need them (page_texts_layout).
  auto row = [&](CheckButtonCtrlEx& box, const OptionRow& place) {
    box.SetRect(place.check);
    box.SetTextPartRect(kCheckTextOffset, 0, place.check.Width() - kCheckTextOffset,
                        place.check.Height());
    box.SetFont(FromHandle(measure_->Font(PageFont{PageFace::kSkin, place.fontHeight})));
  };
  row(*acceptCheck_, layout_.accept);
  row(*desktopCheck_, layout_.desktop);
  row(*runAfterCheck_, layout_.runAfter);
  row(*joinCheck_, layout_.join);
  auto link = [&](HyLinkCtrlEx& made, const OptionRow& place) {
    made.SetRect(place.link);
    made.SetFont(FromHandle(measure_->Font(PageFont{PageFace::kSkin, place.fontHeight})));
  };
  link(*licenseLink_, layout_.accept);
  link(*privacyLink_, layout_.join);
}

void SetupDlg::PlaceFolderBox() {
  if (pathEdit_ == nullptr) return;
  const SkinRect place = Scale().ToDevice(SkinRect{44, kH + 43, 549, kH + 69});
  MoveWindow(pathEdit_, place.left, place.top, place.Width(), place.Height(), TRUE);
  SendMessageW(pathEdit_, WM_SETFONT,
               reinterpret_cast<WPARAM>(FontAtScale(smallFont_.get(), Scale())), TRUE);
}

void SetupDlg::OnDpiChanged() {
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  // The controls refer to the pictures, which are made again in place, and
  // draw their design-size fonts at the new scale; the texts are measured
  // again in the fonts of that scale and the rows and buttons laid out anew.
  LoadPictures();
  ripple_.reset();
  if (!measure_) return;
  layoutMeasure_ = std::make_unique<ScaledTextMeasure>(*measure_, Scale());
  LayoutMetrics metrics{};
  for (size_t i = 0; i < metrics.size(); ++i) metrics[i] = GetLayoutMetric(static_cast<int>(i));
  const std::wstring siteName = AnsiToWide(GetProductConfig()->GetDownloadSiteName());
  layout_ = LayOutPages(LoadPageTexts(GetLocalizedTexts(), siteName), metrics,
                        FailurePictureContent(), *layoutMeasure_);
  PlaceOptionRows();
  if (installMaxWidth_ < kW - 40) installMaxWidth_ = layout_.installMaxWidth;
  FitInstallButton();
  PlaceFolderBox();
}

void SetupDlg::FitInstallButton() {
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  if (!installButton_ || !measure_) return;
  // Where the custom box is hidden (the failure page) nothing stands beside
  // the button but the band's edges.
  const bool besideCustom = customCheck_ && customCheck_->IsVisible();
  const ButtonFit fit =
      FitInstallButtonText(installButton_->GetText(), installBase_,
                           besideCustom ? installMaxWidth_ : kW - 40, *layoutMeasure_);
  installButton_->SetRect(fit.rect);
  installButton_->SetFont(FromHandle(measure_->Font(PageFont{PageFace::kSkin, fit.fontHeight})));
}

SkinRect SetupDlg::FailurePictureContent() const {
  // Found in the picture's own pixels, at the window's scale.
  const SkinRect pixels = PictureContentBounds(
      failurePicture_.Pixels(), failurePicture_.PixelWidth(), failurePicture_.PixelHeight());
  if (pixels.Width() == 0) return pixels;
  const DpiScale& scale = Scale();
  const SkinRect content{scale.ToDesign(pixels.left), scale.ToDesign(pixels.top),
                         scale.ToDesignCeil(pixels.right), scale.ToDesignCeil(pixels.bottom)};
  // The picture stands at the logo's place.
  const int lx = kW / 2 - logoOutline_.Width() / 2;
  const int ly = (kH - 50 - logoOutline_.Height()) / 2 + 2;
  return SkinRect{content.left + lx, content.top + ly, content.right + lx, content.bottom + ly};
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
  CreateFonts();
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
  const POINT point = DesignPoint(lParam);
  const int x = point.x, y = point.y;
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
        if (controller_->Flow().Page() == kPageWorking) {
          Invalidate();
          const int percent = controller_->Download().Finished()
                                  ? controller_->InstallProgress() / 10
                                  : controller_->Download().Percent();
          if (percent != announcedPercent_ && accessibility_) {
            announcedPercent_ = percent;
            accessibility_->AnnounceValue(kCtrlLogo);
          }
        }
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
  const std::wstring title = GetLocalizedText(TextId::kSelectFolder);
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
    if (pathEdit_ == nullptr) return;
    ShowWindow(pathEdit_, show ? SW_SHOW : SW_HIDE);
    // The box paints itself, in a paint message of its own that comes after
    // the page's (the parent's is served first), and the page's copy leaves
    // the box's rectangle alone (WS_CLIPCHILDREN). Just after the window grew
    // for the options, that rectangle is new and black: between the two
    // paints the page showed a solid black box. Painted now, it is there
    // before the page is.
    if (show) UpdateWindow(pathEdit_);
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

void SetupDlg::DrawCircularProgress(GdiCanvas& canvas, int percent) {
  // At the window's scale: the ring's edge is drawn at device resolution.
  const int width = logoOutline_.PixelWidth(), height = logoOutline_.PixelHeight();
  if (width == 0 || logoFilled_.PixelWidth() != width || logoFilled_.PixelHeight() != height) {
    return;
  }
  CircularWipe(logoOutline_.Pixels(), logoFilled_.Pixels(), width, height, percent, wipe_);
  const CommonRect& r = logo_->GetRect();
  canvas.DrawPixels(wipe_, width, height, r.Left(), r.Top());
}

void SetupDlg::DrawDownloadPage(GdiCanvas& canvas) {
  canvas.Blit(Pic(welcomeBackground_), 0, 0, kW, kH);
  // The snapshot never waits for the transfers (it may be the engine's copy
  // of up to 100 ms ago); the circle's percentage is read after it, so the
  // picture is never older than the texts beside it.
  ProgressSnapshot snapshot;
  const bool known = controller_->Download().GetProgress(snapshot);
  DrawCircularProgress(canvas, controller_->Download().Percent());
  const uint64_t done = known ? static_cast<uint32_t>(snapshot.bytesWritten) : 0;
  const uint64_t total = known ? static_cast<uint32_t>(snapshot.fileSize) : 0;
  // The testers' view shows the same ranges (it refreshes once a second and
  // does nothing when it is not open).
  if (known) UpdateInfoView(ToInfoRanges(snapshot.ranges), snapshot.waitingForNetwork);
  const uint32_t now = GetTickCount32();
  // While the run waits for the network the page keeps its last speed.
  const uint32_t shown = speed_.Update(done, now, known && snapshot.waitingForNetwork);
  const DownloadPageTexts texts = MakeDownloadPageTexts(done, total, shown);
  const SkinColor colour = GetProductConfig()->GetTextColors().accent;
  SkinFont body = FromHandle(bodyFont_.get());
  const unsigned line = skin_format::kSingleLine | skin_format::kVCenter;
  if (texts.transferring) {
    canvas.DrawText(texts.speed, SkinRect{20, kH - 47, 120, kH - 27}, line | skin_format::kLeft,
                    colour, body);
    canvas.DrawText(texts.percent, SkinRect{kW - 120, kH - 47, kW - 20, kH - 27},
                    line | skin_format::kRight, colour, body);
    // Centred between the speed and the percentage: the whole gap, as the
    // CJK face needs more than 300 pixels for this line.
    canvas.DrawText(GetLocalizedText(TextId::kDownloadingSetupFile),
                    SkinRect{120, kH - 47, kW - 120, kH - 27}, line | skin_format::kCenter, colour,
                    body);
  } else {
    canvas.DrawText(GetLocalizedText(texts.waitingText), SkinRect{40, kH - 47, kW - 40, kH - 27},
                    line | skin_format::kCenter, colour, body);
  }
}

void SetupDlg::DrawInstallPage(GdiCanvas& canvas) {
  const CommonRect& r = logo_->GetRect();
  const int perMille = controller_->InstallProgress();
  if (finishedBackground_.Width() == kW && finishedBackground_.Height() == kH) {
    // Rings spread from the bottom centre while the clean page grows with
    // the progress.
    // Computed at the window's scale, so the rings are drawn at device
    // resolution.
    const DpiScale& scale = canvas.Scale();
    const int width = finishedBackground_.PixelWidth(), height = finishedBackground_.PixelHeight();
    const uint32_t now = GetTickCount32();
    if (!ripple_) {
      ripple_ = std::make_unique<RippleAnimation>(
          width, height, scale.ToDevice(kW / 2), scale.ToDevice(kH - 50),
          static_cast<double>(scale.Dpi()) / DpiScale::kDesignDpi);
      rippleTick_ = now;
    }
    const uint32_t frames = (now - rippleTick_) / kRippleFrameMs;
    rippleTick_ += frames * kRippleFrameMs;
    ripple_->Draw(finishedBackground_.Pixels(), productPicture_.Pixels(),
                  productPicture_.PixelWidth(), productPicture_.PixelHeight(),
                  scale.ToDevice(r.Left()), scale.ToDevice(r.Top()), perMille, now,
                  static_cast<int>(frames), rippleFrame_);
    canvas.DrawPixels(rippleFrame_, width, height, 0, 0);
  } else {
    canvas.Blit(Pic(finishedBackground_), 0, 0, kW, kH);
    canvas.Blit(Pic(productPicture_), r.Left(), r.Top(), productPicture_.Width(),
                productPicture_.Height());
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
  canvas.Blit(Pic(failurePicture_), r.Left(), r.Top(), failurePicture_.Width(),
              failurePicture_.Height());
  canvas.Fill(SkinRect{0, kH - kBandHeight, kW, kH}, kBandColor);
  // Under the picture's content, in the largest body font that fits there,
  // broken into lines between words (page_texts_layout), each centred.
  const SkinFont font = FromHandle(measure_->Font(layout_.failureFont));
  const SkinColor colour = GetProductConfig()->GetTextColors().failureMessage;
  int top = layout_.failureBox.top;
  for (const std::wstring& line : layout_.failureLines) {
    const SkinRect place{layout_.failureBox.left, top, layout_.failureBox.right,
                         top + layout_.failureLineHeight};
    canvas.DrawText(line, place, skin_format::kSingleLine | skin_format::kCenter, colour, font);
    top += layout_.failureLineHeight;
  }
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  installButton_->Draw(&canvas);
  closeButton_->Draw(&canvas);
}

void SetupDlg::PaintPage(GdiCanvas& canvas) {
  const int height = designHeight_;
  switch (controller_->Flow().Page()) {
    case kPageWelcome:
      canvas.Blit(Pic(welcomeBackground_), 0, 0, kW, kH);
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
      if (controller_->Flow().Animation() == kAnimFinished && finishedBackground_.Width() == kW &&
          finishedBackground_.Height() == kH) {
        // The picture's key-coloured surroundings are skipped so the page
        // shows through around it.
        const CommonRect& r = logo_->GetRect();
        const DpiScale& scale = canvas.Scale();
        finishedFrame_ = finishedBackground_.Pixels();
        DrawKeyed(finishedPicture_.Pixels(), finishedPicture_.PixelWidth(),
                  finishedPicture_.PixelHeight(), kPictureKeyColour, finishedFrame_,
                  finishedBackground_.PixelWidth(), scale.ToDevice(r.Left() + 50),
                  scale.ToDevice(r.Top()));
        canvas.DrawPixels(finishedFrame_, finishedBackground_.PixelWidth(),
                          finishedBackground_.PixelHeight(), 0, 0);
      } else {
        canvas.Blit(Pic(finishedBackground_), 0, 0, kW, kH);
      }
      canvas.Fill(SkinRect{0, kH - kBandHeight, kW, kH}, kBandColor);
      DrawControls(canvas);
      break;
    default:
      DrawFailurePage(canvas);
      break;
  }
  std::lock_guard<std::recursive_mutex> hold(controlsLock_);
  keyboard_->DrawMark(canvas, GetProductConfig()->GetTextColors().accent);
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
