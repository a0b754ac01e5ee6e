// The setup window as the flow sees it: its controls, the commands they
// send, and what the flow asks of the window (SetupDlg on Windows, a
// scripted window in tests).
#pragma once
#include <cstdint>
#include <string>

// The controls of the install pages.
enum SetupControl : int32_t {
  kCtrlInstallButton,
  kCtrlCloseButton,
  kCtrlMinimizeButton,
  kCtrlCountdownText,
  kCtrlLogo,
  kCtrlTitleImage,
  kCtrlTitleImageAlt,
  kCtrlVersionLabel,
  kCtrlCustomCheck,
  kCtrlAcceptCheck,
  kCtrlLicenseLink,
  kCtrlPathEdit,
  kCtrlBrowseButton,
  kCtrlDesktopCheck,
  kCtrlRunAfterCheck,
  kCtrlJoinCheck,
  kCtrlPrivacyLink,
  kSetupControlCount,
};

// Command values the controls send.
constexpr int kCmdClose = 1612;
constexpr int kCmdMinimize = 1613;
constexpr int kCmdInstall = 1614;
constexpr int kCmdCustom = 1615;
constexpr int kCmdAccept = 1616;
constexpr int kCmdLicense = 1617;
constexpr int kCmdBrowse = 1619;
constexpr int kCmdDesktop = 1620;
constexpr int kCmdJoin = 1622;
constexpr int kCmdPrivacy = 1623;
constexpr int kCmdRunAfter = 1631;

constexpr int kSetupDesignWidth = 622;
constexpr int kSetupDesignHeight = 405;
constexpr int kCountdownTimer = 1;
constexpr unsigned kCountdownPeriodMs = 1000;
// Extra design height of the window while the custom options are open.
constexpr int kCustomOptionsHeight = 175;
// Bits of the remembered choices (cfg_flag).
constexpr int kChoiceDesktop = 1;
constexpr int kChoiceJoin = 2;

// The window as the controller sees it. Check boxes keep their own state;
// the controller toggles them on their commands.
class ISetupWindow {
 public:
  virtual ~ISetupWindow() = default;
  virtual void ShowControl(SetupControl control, bool show) = 0;
  virtual void EnableControl(SetupControl control, bool enable) = 0;
  virtual void SetControlText(SetupControl control, const std::wstring& text) = 0;
  virtual void SetChecked(SetupControl control, bool checked) = 0;
  virtual bool IsChecked(SetupControl control) = 0;
  // Page 2's looks: the install button widened and recoloured as the start
  // button, the close and minimise buttons in their finished-page pictures.
  virtual void StyleFinishedPage() = 0;
  virtual std::wstring GetFolderText() = 0;
  virtual void SetFolderText(const std::wstring& folder) = 0;
  virtual void SetTimer(int id, unsigned periodMs) = 0;
  virtual void KillTimer(int id) = 0;
  // The window's design height (scaled by the window); moved only on change.
  virtual void SetDesignHeight(int height) = 0;
  virtual void Minimize() = 0;
  // Skinned question with two buttons: true for the first.
  virtual bool AskQuestion(const std::wstring& title, const std::wstring& text,
                           const std::wstring& yes, const std::wstring& no) = 0;
  // Skinned message with one button.
  virtual void ShowMessage(const std::wstring& title, const std::wstring& text,
                           const std::wstring& button) = 0;
  // Plain system message box (caption, OK), waited for.
  virtual void ShowPlainMessage(const std::wstring& text, const std::wstring& caption) = 0;
  // Asks the window to close later through its own message queue (WM_CLOSE
  // posted, never sent, so a worker never waits for the window thread).
  virtual void PostClose() = 0;
  // Answers the messages other threads send to the window while its thread
  // waits, for up to `milliseconds`; posted messages (clicks, timers, a
  // posted close) stay queued.
  virtual void AnswerSentMessages(unsigned milliseconds) = 0;
  // A line for the testers' information view; dropped while it is not open.
  virtual void WriteInfoView(const std::string& text) = 0;
  virtual void Hide() = 0;
  // Ends the dialog (called on the window thread by OnClose).
  virtual void EndDialog() = 0;
  // Something shown changed.
  virtual void Invalidate() = 0;
};
