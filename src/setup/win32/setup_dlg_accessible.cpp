// The setup window as a screen reader sees it (SkinAccessibility): its
// skinned controls in reading order with their roles, and on the working
// page the progress circle as a progress bar.
#include <mutex>
#include <string>
#include <vector>

#include "config/localized_text.h"
#include "setup/win32/setup_dlg.h"

namespace {

// Pairs a control with the role a screen reader announces for it.
struct AccessibleControl {
  SetupControl id;
  AccRole role;
};
// Items are read in this array's order, and only controls that exist and are visible are listed.
constexpr AccessibleControl kAccessibleControls[] = {
    {kCtrlMinimizeButton, AccRole::kPushButton}, {kCtrlCloseButton, AccRole::kPushButton},
    {kCtrlVersionLabel, AccRole::kStaticText},   {kCtrlCountdownText, AccRole::kStaticText},
    {kCtrlInstallButton, AccRole::kPushButton},  {kCtrlCustomCheck, AccRole::kCheckBox},
    {kCtrlAcceptCheck, AccRole::kCheckBox},      {kCtrlLicenseLink, AccRole::kLink},
    {kCtrlBrowseButton, AccRole::kPushButton},   {kCtrlDesktopCheck, AccRole::kCheckBox},
    {kCtrlRunAfterCheck, AccRole::kCheckBox},    {kCtrlJoinCheck, AccRole::kCheckBox},
    {kCtrlPrivacyLink, AccRole::kLink},
};

}  // namespace

std::vector<AccItem> SetupDlg::AccessibleItems() const {
  std::vector<AccItem> items;
  // Before the controls are built, the reader gets an empty list.
  if (!controls_) return items;
  // When there is no keyboard handler, the value is -1, so no item is marked as focused.
  const int focused = keyboard_ ? keyboard_->Focused() : -1;
  {
    // The controller also changes the controls from the installation worker, so they are read
    // under their lock.
    std::lock_guard<std::recursive_mutex> hold(controls_->Lock());
    for (const AccessibleControl& a : kAccessibleControls) {
      const CommonCtrl* c = controls_->Get(a.id);
      if (c == nullptr || !c->IsVisible()) continue;
      std::wstring picture;
      // The caption buttons take the window's system-menu command names, and the browse button
      // takes localized text. Every other control passes an empty picture.
      if (a.id == kCtrlCloseButton) picture = SystemCommandName(window_, SC_CLOSE);
      if (a.id == kCtrlMinimizeButton) picture = SystemCommandName(window_, SC_MINIMIZE);
      if (a.id == kCtrlBrowseButton) picture = GetLocalizedText(TextId::kSelectFolder);
      // Only static text is skipped when it is empty; buttons, checks and links are listed even
      // with no text.
      if (a.role == AccRole::kStaticText && c->GetText().empty()) continue;
      items.push_back(DescribeControl(a.id, *c, a.role, a.id == focused, picture));
    }
  }
  const CommonCtrl* logo = controls_->Get(kCtrlLogo);
  if (controller_ && controller_->Flow().Page() == kPageWorking && logo != nullptr) {
    const bool downloading = !controller_->Download().Finished();
    // During the download, this is the download's percent. After it, install progress is divided
    // by 10: 735 gives 73.
    const int percent =
        downloading ? controller_->Download().Percent() : controller_->InstallProgress() / 10;
    items.push_back(DescribeProgress(
        kCtrlLogo, logo->GetRect().ToSkinRect(),
        GetLocalizedText(downloading ? TextId::kDownloadingSetupFile : TextId::kInstalling),
        percent));
  }
  // Screen readers place their frame in device pixels: the window's scale.
  for (AccItem& item : items) item.rect = Scale().ToDevice(item.rect);
  return items;
}
