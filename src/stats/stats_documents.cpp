// The JSON objects of the two reports, member by member in the order the
// statistics service expects them.
#include "stats/machine_identity.h"
#include "stats/stats_keys.h"
#include "stats/stats_record.h"
#include "system/format_text.h"
#include "system/windows_version.h"

namespace key = stats_key;

namespace {

const char* BoolText(bool value) { return value ? key::kTrue : key::kFalse; }
const char* EditionText(bool x64) { return x64 ? key::kX64 : key::kX86; }

// A difference of two tick-second stamps, as the signed number it is reported as.
int32_t Seconds(uint32_t end, uint32_t start) { return static_cast<int32_t>(end - start); }

}  // namespace

JsonDoc StatsIdentity::BuildAppObject(const std::string& appKey, const std::string& version,
                                      const std::string& productName, const std::string& productId,
                                      bool x64Edition) const {
  // appFrom_ is copied under the lock and the object is built after the lock is released, so the
  // system and language calls below run without holding it.
  std::string origin;
  {
    std::lock_guard<std::mutex> hold(lock_);
    origin = appFrom_;
  }
  JsonDoc app;
  app.AddString(key::kLanguage, languageCode);
  app.AddString(key::kSystemVersion, GetWindowsVersionName());
  app.AddString(key::kId, appKey);
  app.AddString(key::kType, EditionText(x64Edition));
  app.AddString(key::kVersion, version);
  app.AddString(key::kClientId, productId);
  app.AddString(key::kAppName, productName);
  app.AddString(key::kAppFrom, origin);
  return app;
}

JsonDoc StatsIdentity::BuildUserInfoObject(const std::string& mail,
                                           const std::string& token) const {
  JsonDoc userInfo;
  // Every report of the process carries the same machine identifier once one has been computed.
  userInfo.AddString(key::kMachineId, GetMachineId());
  userInfo.AddString(key::kMail, mail);
  userInfo.AddString(key::kTokenId, token);
  return userInfo;
}

JsonDoc StatsRecord::BuildStartInstallObject() const {
  JsonDoc install;
  // Start and end objects share the data version, uuid, option and source members, in the same
  // order.
  install.AddInt(key::kDataVersion, key::kDataVersionValue);
  install.AddString(key::kUuid, uuid_);
  install.AddString(key::kOption, option_);
  install.AddString(key::kSource, source_);
  install.AddString(key::kSystemType, EditionText(x64System_));
  // The local time is taken when the object is built, not when the report is sent.
  install.AddString(key::kLocalTime, FormatDateTimeText());
  install.AddString(key::kInstallStatus, key::kStatusStart);
  install.AddString(key::kSilent, BoolText(silent_));
  return install;
}

JsonDoc StatsRecord::BuildEndInstallObject(const FinishOptions& options) {
  // The lock is held for the whole build, so every member comes from one state of the record.
  std::lock_guard<std::mutex> hold(lock_);
  // Each stamp difference wraps in 32 bits before the cast: end 105 and start 100 give 5, while an
  // end still 0 with start 100 gives -100.
  const int32_t downloadSecond = Seconds(downloadEnd_, downloadStart_);
  const int32_t installSecond = Seconds(installEnd_, installStart_);
  const int32_t runSecond = Seconds(runEnd_, runStart_);
  // The speeds are read once, so each number and its text below come from the same value.
  const int32_t currentSpeed = speed_;
  const int32_t average = averageSpeed_;

  JsonDoc install;
  install.AddInt(key::kDataVersion, key::kDataVersionValue);
  install.AddString(key::kUuid, uuid_);
  install.AddString(key::kOption, option_);
  install.AddString(key::kSource, source_);
  install.AddString(key::kSystemLanguage, systemLanguage_);
  install.AddString(key::kSystemType, EditionText(x64System_));
  install.AddString(key::kInstallStatus, InstallStatusLocked());
  install.AddString(key::kLocalTime, FormatDateTimeText());
  install.AddString(key::kAmazonDownload, BoolText(usingFallback_));
  install.AddString(key::kShowThankYou, BoolText(thankYouShown_));
  install.AddString(key::kDownloadLastError, downloadLastError_);
  install.AddString(key::kInstallLastError, installLastError_);
  install.AddInt(key::kDownloadSecond, downloadSecond);
  install.AddString(key::kDownloadTimeString, FormatDurationText(downloadSecond));
  install.AddInt(key::kInstallSecond, installSecond);
  install.AddString(key::kInstallTimeString, FormatDurationText(installSecond));
  install.AddInt(key::kAppRunSecond, runSecond);
  install.AddString(key::kAppRuntimeString, FormatDurationText(runSecond));
  install.AddInt(key::kProgressRate, progressRate_);
  install.AddString(key::kSpeedString, FormatSizeText(static_cast<uint32_t>(currentSpeed)));
  install.AddString(key::kAverageSpeedString, FormatSizeText(static_cast<uint32_t>(average)));
  install.AddInt(key::kSpeed, currentSpeed);
  install.AddInt(key::kAverageSpeed, average);
  install.AddString(key::kAutoInstall, BoolText(options.autoInstall));
  install.AddString(key::kRunApp, BoolText(options.runApp));
  install.AddString(key::kAutoRunApp, BoolText(options.autoRunApp));
  // The shell result appears only when it differs from -1; with -1 the member is absent, not zero.
  if (options.shellExecuteResult != -1) {
    install.AddInt(key::kShellExeReturn, options.shellExecuteResult);
  }
  install.AddString(key::kSilent, BoolText(silent_));
  const bool cookiesToken = CookieTokenUsed();
  install.AddString(key::kUseCookiesToken, BoolText(cookiesToken));
  // The error code is sent only when a cookie token was used.
  if (cookiesToken) install.AddInt(key::kUseCookiesTokenError, CookieTokenError());
  install.AddString(key::kChangeInstallPath, BoolText(options.changeInstallPath));
  install.AddString(key::kAddPlan, BoolText(options.addPlan));
  install.AddString(key::kCreateDesktop, BoolText(options.createDesktop));
  // The fallback size is a double cut toward zero, so 1536.7 KB becomes 1536.
  install.AddInt(key::kDownloadAmazomSizeKb, static_cast<int64_t>(fallbackKB_));
  install.AddString(key::kVersion, version_);
  install.AddString(key::kRepairUseAmazom, BoolText(fallbackRepair_));
  install.AddString(key::kFailUseAmazom, BoolText(fallbackFail_));
  install.AddString(key::kTimeoutUseAmazom, BoolText(fallbackTimeout_));
  install.AddString(key::kSuccessUseAmazom, BoolText(fallbackSuccess_));
  install.AddString(key::kRepairLink, repairLink_);
  // The curl error and last failing link are sent only for a failed download.
  if (InstallStatusLocked() == key::kStatusDownloadFail) {
    install.AddInt(key::kCurlError, curlError_);
    install.AddString(key::kLastFailLink, lastFailLink_);
  }
  const std::string status = InstallStatusLocked();
  // The detail reads code then text: code 7 and text "x" give "7 - x"; other statuses get no
  // detail member.
  if (status == key::kStatusDownloadFail) {
    install.AddString(key::kDetailFailureReason,
                      std::to_string(downloadErrorCode_) + " - " + downloadLastError_);
  } else if (status == key::kStatusInstallFail) {
    install.AddString(key::kDetailFailureReason,
                      std::to_string(installErrorCode_) + " - " + installLastError_);
  }
  // Each mirror list appears both as the array and as the text, and only when it is non-empty.
  if (!allUrlInfo_.empty()) {
    install.AddValue(key::kAllUrlInfo, MirrorStatsArray(allUrlInfo_, false));
    install.AddString(key::kAllUrlInfoStr, MirrorStatsText(allUrlInfo_, false));
  }
  if (!usedUrlInfo_.empty()) {
    install.AddValue(key::kUsedUrlInfo, MirrorStatsArray(usedUrlInfo_, true));
    install.AddString(key::kUsedUrlInfoStr, MirrorStatsText(usedUrlInfo_, true));
  }
  return install;
}

// install is taken by value and moved into the root, so callers hand over a freshly built object.
std::string StatsRecord::BuildReportText(JsonDoc install) const {
  std::string answer;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Only the stored answer text is copied under the lock; parsing and the other builders run
    // after it is released.
    answer = userInfoJson_;
  }
  JsonDoc root;
  // Only an object answer lends its members; anything else starts afresh.
  if (!root.Parse(answer) || !root.IsObject()) root = JsonDoc();
  // The app object is finished below with the install way, after user_info is settled.
  JsonDoc app = BuildAppObject(appKey, version_, productName_, productId, x64Edition);
  JsonView existing;
  // A user_info object from the service's answer is kept as it is; only without one is a local one
  // added, with mail_ and an empty token.
  if (!root.GetObject(key::kUserInfo, existing)) {
    root.AddValue(key::kUserInfo, BuildUserInfoObject(mail_, ""));
  }
  app.AddString(key::kInstallWay, key::kInstallWayOnline);
  root.AddValue(key::kApp, std::move(app));
  root.AddValue(key::kInstall, std::move(install));
  // Root members come out as the answer's own, then a local user_info when added, then app and
  // install.
  return root.Print();
}

// Same envelope as the end report; only the install object differs.
std::string StatsRecord::BuildStartReportText() const {
  return BuildReportText(BuildStartInstallObject());
}

// The install object is built, and its lock released, before BuildReportText takes the lock again.
std::string StatsRecord::BuildEndReportText(const FinishOptions& options) {
  return BuildReportText(BuildEndInstallObject(options));
}
