// The setup window on Windows. What happens on a command, a timer tick or a
// close is decided by SetupController; this class owns the skinned controls,
// the native folder box, the pictures and fonts, paints the pages and
// carries out the controller's requests (ISetupWindow).
#pragma once
#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "setup/download_page.h"
#include "setup/install_animation.h"
#include "setup/page_texts_layout.h"
#include "setup/scaled_text_measure.h"
#include "setup/setup_controller.h"
#include "setup/setup_services.h"
#include "setup/win32/gdi_text_measure.h"
#include "ui/button_ctrls.h"
#include "ui/control_input.h"
#include "ui/static_ctrl.h"
#include "ui/win32/common_dlg.h"
#include "ui/win32/dialog_keyboard.h"
#include "ui/win32/skin_accessible.h"
#include "ui/win32/skin_drawing.h"

// The window the controller sees (ISetupWindow) is this class's own business:
// its public face is the dialog's.
class SetupDlg : public CommonDlg, private ISetupWindow {
 public:
  static constexpr int kDesignWidth = kSetupDesignWidth;
  static constexpr int kDesignHeight = kSetupDesignHeight;

  // The two run options come from the setup file's name, which the entry
  // point reads.
  SetupDlg(std::string installOption, std::string installSource);
  ~SetupDlg() override;

  INT_PTR OnInitDialog(HWND window) override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  INT_PTR OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

 private:
  // ISetupWindow.
  void ShowControl(SetupControl control, bool show) override;
  void EnableControl(SetupControl control, bool enable) override;
  void SetControlText(SetupControl control, const std::wstring& text) override;
  void SetChecked(SetupControl control, bool checked) override;
  bool IsChecked(SetupControl control) override;
  void StyleFinishedPage() override;
  std::wstring GetFolderText() override;
  void SetFolderText(const std::wstring& folder) override;
  void SetTimer(int id, unsigned periodMs) override;
  void KillTimer(int id) override;
  void SetDesignHeight(int height) override;
  void Minimize() override;
  bool AskQuestion(const std::wstring& title, const std::wstring& text, const std::wstring& yes,
                   const std::wstring& no) override;
  void ShowMessage(const std::wstring& title, const std::wstring& text,
                   const std::wstring& button) override;
  void ShowPlainMessage(const std::wstring& text, const std::wstring& caption) override;
  void PostClose() override;
  void AnswerSentMessages(unsigned milliseconds) override;
  void WriteInfoView(const std::string& text) override;
  void Hide() override;
  void EndDialog() override;
  void Invalidate() override;

  // The pictures at the window's scale, made again when it changes.
  void LoadPictures();
  void CreateFonts();
  void CreateControls();
  // The option rows and their links where the layout puts them.
  void PlaceOptionRows();
  // The folder box at the window's scale.
  void PlaceFolderBox();
  void OnDpiChanged() override;
  void OnBtnBrowse();
  INT_PTR RouteMouse(UINT message, LPARAM lParam);
  void PaintPage(GdiCanvas& canvas);
  void DrawControls(ISkinCanvas& canvas);
  void DrawDownloadPage(GdiCanvas& canvas);
  void DrawInstallPage(GdiCanvas& canvas);
  void DrawFailurePage(GdiCanvas& canvas);
  void DrawCircularProgress(GdiCanvas& canvas, int percent);
  CommonCtrl* Control(SetupControl control) const;
  // Lays the install button out for its current text: widened up to the
  // room beside the custom box, its font shrunk when even that is too narrow.
  void FitInstallButton();
  // What the failure picture shows, in window coordinates.
  SkinRect FailurePictureContent() const;

  std::string installOption_;
  std::string installSource_;
  SystemSetupServices services_;
  std::unique_ptr<SetupController> controller_;

  // Controls, by SetupControl (the folder box is native: pathEdit_).
  std::unique_ptr<ButtonColorCtrlEx> installButton_;
  std::unique_ptr<ButtonCtrlEx> closeButton_, minimizeButton_, browseButton_;
  std::unique_ptr<StaticCtrl> countdownText_, logo_, titleImage_, titleImageAlt_, versionLabel_;
  std::unique_ptr<CheckButtonCtrlEx> customCheck_, acceptCheck_, desktopCheck_, runAfterCheck_,
      joinCheck_;
  std::unique_ptr<HyLinkCtrlEx> licenseLink_, privacyLink_;
  HWND pathEdit_ = nullptr;
  ControlInput input_;
  // Tab, Enter and Space over the controls (setup_focus_order).
  std::unique_ptr<DialogKeyboard> keyboard_;
  // What a screen reader is told (setup_dlg_accessible.cpp), and the
  // progress it was last told.
  std::vector<AccItem> AccessibleItems() const;
  std::unique_ptr<SkinAccessibility> accessibility_;
  int announcedPercent_ = -1;
  // Controls change on the installation worker too (SetPage) while the
  // window thread paints.
  mutable std::recursive_mutex controlsLock_;

  // The pages' pictures (resource_ids.h names them).
  BMData logoOutline_, logoFilled_, failurePicture_, finishedBackground_, welcomeBackground_,
      productPicture_, finishedPicture_;
  BMData title_[2], close_[3], closeDone_[3], minimize_[3], minimizeDone_[3], box_[4], custom_[4],
      browse_[3];
  gdi::Font titleFont_, bodyFont_, buttonFont_, smallFont_, labelFont_;
  // The pages' fonts by face and height, the widths of their texts at the
  // window's scale, and where the texts go.
  std::unique_ptr<GdiTextMeasure> measure_;
  std::unique_ptr<ScaledTextMeasure> layoutMeasure_;
  PagesLayout layout_;
  // The install button's place by the language's metric, and how wide it may
  // grow: up to the custom box's label on the welcome page, wider later.
  SkinRect installBase_;
  int installMaxWidth_ = 0;
  SpeedSampler speed_;
  std::vector<uint32_t> wipe_;
  // The installation page's animation, made when that page first shows.
  std::unique_ptr<RippleAnimation> ripple_;
  uint32_t rippleTick_ = 0;
  std::vector<uint32_t> rippleFrame_;
  std::vector<uint32_t> finishedFrame_;  // the finished page's background and picture
  bool sized_ = false;
};

// Dialog procedure given to DialogBoxParamW with the SetupDlg object as its
// parameter: attaches the drop shadow and forwards every message to that
// object; 0 before WM_INITDIALOG brought it.
INT_PTR CALLBACK SetupDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
