// The keyboard's way through the setup's pages: the controller drives a
// scripted window through them, and Tab goes round what that window shows.
#include "setup/setup_focus_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "config/localized_text.h"
#include "setup/setup_controller.h"
#include "unit/setup/fake_flow_services.h"
#include "unit/setup/scripted_window.h"

namespace {

using namespace setup_test;
using Stops = std::vector<int>;

class SetupFocusOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SelectLanguage(L"Orvane Downloader", 0x0409);
    services_.descriptor = DescriptorOfSize(300u << 20);
    controller_ = std::make_unique<SetupController>(window_, services_);
    SetupIdentity identity;
    identity.runId = "run";
    controller_->OnInitDialog(identity);
    controller_->JoinStartReport();
    services_.folders.insert(window_.folder);
  }

  // As the window has them: skinned controls are visible and enabled until
  // the controller says otherwise; the folder box starts hidden.
  bool Available(int id) {
    std::lock_guard<std::mutex> hold(window_.lock);
    const auto c = static_cast<SetupControl>(id);
    const bool shown = window_.shown.count(c) ? window_.shown[c] : c != kCtrlPathEdit;
    const bool enabled = window_.enabled.count(c) ? window_.enabled[c] : true;
    return shown && enabled;
  }

  // The stops Tab visits, from the focus, until it comes round again.
  Stops Round() {
    KeyFocus focus = MakeSetupKeyFocus();
    Stops stops;
    for (int i = 0; i < 20; ++i) {
      const KeyAction a = focus.OnKey(FocusKey::kTab, [this](int id) { return Available(id); });
      if (a.kind != KeyAction::kFocus || (!stops.empty() && a.id == stops.front())) break;
      stops.push_back(a.id);
    }
    return stops;
  }
  KeyAction EnterAtFirst() {
    KeyFocus focus = MakeSetupKeyFocus();
    return focus.OnKey(FocusKey::kEnter, [this](int id) { return Available(id); });
  }

  ScriptedWindow window_;
  FakeServices services_;
  std::unique_ptr<SetupController> controller_;
};

TEST_F(SetupFocusOrderTest, TheWelcomePageWithAndWithoutTheCustomOptions) {
  EXPECT_EQ(Round(),
            (Stops{kCtrlCustomCheck, kCtrlMinimizeButton, kCtrlCloseButton, kCtrlInstallButton}));
  EXPECT_EQ(EnterAtFirst(), (KeyAction{KeyAction::kPress, kCtrlInstallButton}));
  controller_->OnCommand(kCmdCustom);
  EXPECT_EQ(Round(),
            (Stops{kCtrlCustomCheck, kCtrlAcceptCheck, kCtrlLicenseLink, kCtrlPathEdit,
                   kCtrlBrowseButton, kCtrlDesktopCheck, kCtrlRunAfterCheck, kCtrlJoinCheck,
                   kCtrlPrivacyLink, kCtrlMinimizeButton, kCtrlCloseButton, kCtrlInstallButton}));
  // Without the agreement the install button is disabled: skipped, and
  // Enter has nothing to press.
  controller_->OnCommand(kCmdAccept);
  const Stops round = Round();
  EXPECT_EQ(std::count(round.begin(), round.end(), kCtrlInstallButton), 0);
  EXPECT_EQ(round.front(), kCtrlCustomCheck);
  EXPECT_EQ(EnterAtFirst().kind, KeyAction::kNone);
}

TEST_F(SetupFocusOrderTest, TheFinishedPageOffersTheStartButton) {
  controller_->OnCommand(kCmdRunAfter);
  controller_->OnCommand(kCmdInstall);
  controller_->JoinWorker();
  ASSERT_EQ(controller_->Flow().Page(), kPageFinished);
  // The start button, then the corner buttons.
  EXPECT_EQ(Round(), (Stops{kCtrlMinimizeButton, kCtrlCloseButton, kCtrlInstallButton}));
  EXPECT_EQ(EnterAtFirst(), (KeyAction{KeyAction::kPress, kCtrlInstallButton}));
}

TEST_F(SetupFocusOrderTest, TheFailurePageOffersTryAgainAndClose) {
  services_.scripts.push_back({EngineScript::kFail, 9});
  controller_->OnCommand(kCmdInstall);
  controller_->JoinWorker();
  ASSERT_EQ(controller_->Flow().Page(), kPageFailed);
  EXPECT_EQ(Round(), (Stops{kCtrlCloseButton, kCtrlInstallButton}));
  EXPECT_EQ(EnterAtFirst(), (KeyAction{KeyAction::kPress, kCtrlInstallButton}));
}

}  // namespace
