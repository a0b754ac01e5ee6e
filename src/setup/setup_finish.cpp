// The finish of a run as the controller carries it out: the thank-you page,
// the option links' pages and the start of the product.
#include "config/localized_text.h"
#include "config/product_answers.h"
#include "setup/run_report.h"
#include "setup/setup_controller.h"
#include "setup/web_params.h"
#include "system/folders.h"
#include "system/install_log.h"
#include "system/shell_execute.h"
#include "system/text_convert.h"

std::wstring AppendPath(const std::wstring& base, const std::wstring& more) {
  // Worked cases: (L"C:\\A", L"b.exe") gives L"C:\\A\\b.exe"; (L"C:\\A\\", L"b.exe") adds no
  // second backslash; an empty base gives L"b.exe".
  if (base.empty()) return more;
  return IsPathSeparator(base.back()) ? base + more : base + L"\\" + more;
}

std::wstring StartButtonArguments(const std::string& option, const std::string& source) {
  // Each part starts with its own space, e.g. option "x" with an empty source gives L"
  // --installmode --option x".
  std::wstring arguments = L" --installmode";
  if (!option.empty()) arguments += L" --option " + AnsiToWide(option);
  if (!source.empty()) arguments += L" --installsource " + AnsiToWide(source);
  return arguments;
}

int SetupController::ShowFinishWebPage(bool newInstall, bool legacyFound) {
  WriteLog("ShowFinishWebPage bNewFlag(%d)", newInstall ? 1 : 0);
  // Updates open no page and send no thank-you report; the caller gets 0 and gets 1 only when an
  // open was attempted.
  if (!newInstall) return 0;
  std::string url = GetThankYouUrl(*config_, is64Edition_, legacyFound) + versionText_;
  WriteLog("ShowFinishWebPage : bNewFlag.\n");
  url = MakePageLink(url, LinkParams(), true, legacyFound ? kCampaignLegacy : kCampaignThankYou);
  WriteLog("thankyou url: %s\n", url.c_str());
  const intptr_t result = services_.OpenUrl(url);
  // Stored for the end report and for the install-end report that the run sends next.
  Facts().thankYouResult = static_cast<int32_t>(result);
  if (stats_) stats_->OnThankYouPage(ShellStartSucceeded(result));
  WriteLog("ShellExecute return : %d\n", static_cast<int>(result));
  return 1;
}

PageLinkParams SetupController::LinkParams() {
  // Gathered fresh from the services on each call, so a token cached meanwhile is picked up.
  PageLinkParams params;
  params.machineId = services_.MachineId();
  params.email = services_.RegisteredEmail();
  params.token = services_.CachedToken();
  params.campaign = MakeCampaignInfo(*config_, is64Edition_, versionText_);
  params.appFrom = appFrom_;
  return params;
}

void SetupController::OpenTermsPage() {
  services_.OpenUrl(
      MakePageLink(config_->GetTermsUrl() + versionText_, LinkParams(), false, kCampaignPlain));
}

void SetupController::OpenPrivacyPage() {
  services_.OpenUrl(
      MakePageLink(config_->GetPrivacyUrl() + versionText_, LinkParams(), false, kCampaignPlain));
}

void SetupController::RunProduct(const std::wstring& arguments) {
  const std::string exe = is64Edition_ ? config_->GetMainExeName64() : config_->GetMainExeName32();
  // ProgramFolder is the folder the unpacking reported, read under the controller's lock.
  const std::wstring path = AppendPath(ProgramFolder(), AnsiToWide(exe));
  WriteLog("Run Kes!!! %s", WideToOem(path).c_str());
  services_.RunAsShellUser(path, arguments);
  // Set whatever RunAsShellUser answered.
  Facts().productStarted = true;
  WriteLog("Finish and Close Setup!");
}
