// The start and end reports of a run, and the user-information query both
// build on. Reports never tell the user anything: a report that fails all
// its attempts is dropped.
#include <chrono>
#include <memory>
#include <thread>

#include "stats/log_zip.h"
#include "stats/machine_identity.h"
#include "stats/related_product.h"
#include "stats/stats_keys.h"
#include "stats/stats_record.h"
#include "stats/user_token.h"
#include "stats/web_stats_manager.h"
#include "system/debug_switches.h"
#include "system/held_file.h"
#include "system/install_log.h"
#include "system/text_convert.h"

namespace key = stats_key;

namespace {

constexpr auto kUserInfoPoll = std::chrono::milliseconds(200);

std::string BaseName(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

std::string StatsIdentity::QueryUserInfo() {
  WebStatsConfig config;
  config.appId = appKey;
  config.platform = x64Edition ? key::kX64 : key::kX86;
  config.machineId = GetMachineId();
  config.domain = domain;
  config.productKind = ProductKindFromId(productId);
  config.writeCache = false;

  std::shared_ptr<IWebStatsManager> manager;
  if (!CreateWebStatsManager(config, manager) || !manager) return std::string();
  manager->SetLogCallback(&WriteLog);
  if (!manager->Init()) return std::string();
  manager->Start();
  while (!manager->IsFinished()) std::this_thread::sleep_for(kUserInfoPoll);
  const std::string answer = manager->GetResult();
  // The token is in place before the cookie-token step, which waits for the
  // ready flag, can read it.
  SetCachedToken(manager->GetToken());
  MarkUserInfoReady();
  manager->Stop();
  return answer;
}

void StatsRecord::TakeUserInfo(const std::string& answer) {
  std::lock_guard<std::mutex> hold(lock_);
  userInfoJson_ = answer;
}

bool StatsRecord::SendStartReport() {
  runStart_ = Now();
  TakeUserInfo(QueryUserInfo());
  const std::string text = BuildStartReportText();
  return SendReport(reportUrl_, key::kIndexCommonSoftInstall, text, "", "");
}

bool StatsRecord::SendEndReport(const FinishOptions& options) {
  const std::string status = GetInstallStatus();
  if (downloadEnd_ == 0) downloadEnd_ = Now();
  runEnd_ = Now();
  bool askAgain = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    askAgain = userInfoJson_.empty();
  }
  if (askAgain) TakeUserInfo(QueryUserInfo());
  const std::string text = BuildEndReportText(options);

  const bool keepZip = ReadDebugSwitch(kSwitchTestTokenFromCookies);
  const bool failed = status == key::kStatusInstallFail || status == key::kStatusDownloadFail;
  const bool tokenFailed = CookieTokenUsed() && CookieTokenError() != 0;
  if (!failed && !tokenFailed && !keepZip) {
    return SendReport(reportUrl_, key::kIndexCommonSoftInstall, text, "", "");
  }
  // Failures (and the cookie-token test) carry the install log along. The
  // archive lies in the user's Documents: it is written, read back and
  // deleted through one held handle, never reopened by its name.
  const std::string zipPath = LogZipPath();
  std::string error;
  // No log path (a link was in the way of the log folder): no archive.
  std::unique_ptr<HeldFile> zip =
      logPath_.empty()
          ? nullptr
          : HeldFile::OpenForWriting(AnsiToWide(zipPath), error, true, /*deletable=*/true);
  std::string bytes;
  if (zip) {
    ReportLogZip(logPath_, *zip);
    bytes.resize(static_cast<size_t>(zip->Size()));
    if (!bytes.empty() && !zip->ReadAt(0, &bytes[0], bytes.size())) bytes.clear();
  }
  // Without the archive the report goes without the upload parts.
  const std::string uploadName = zip ? BaseName(zipPath) : std::string();
  const bool delivered =
      SendReport(reportUrl_, key::kIndexCommonSoftInstall, text, status, uploadName, bytes);
  if (zip && !keepZip) zip->Delete(error);
  return delivered;
}
