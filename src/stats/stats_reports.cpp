// The start and end reports of a run, and the user-information query both
// build on. Reports never tell the user anything: a report that fails all
// its attempts is dropped.
#include <thread>

#include "stats/log_zip.h"
#include "stats/machine_identity.h"
#include "stats/related_product.h"
#include "stats/stats_keys.h"
#include "stats/stats_record.h"
#include "stats/user_token.h"
#include "stats/web_stats_manager.h"
#include "system/debug_switches.h"
#include "system/file_io.h"
#include "system/install_log.h"
#include "system/text_convert.h"

namespace key = stats_key;

namespace {

constexpr auto kUserInfoPoll = std::chrono::milliseconds(200);

template <typename Attempt>
bool RunWithRetry(const ReportRetry& retry, int* made, Attempt attempt) {
  int count = 0;
  bool delivered = false;
  while (!delivered && count < retry.attempts) {
    ++count;
    delivered = attempt();
    if (!delivered && count < retry.attempts) std::this_thread::sleep_for(retry.pause);
  }
  if (made != nullptr) *made = count;
  return delivered;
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
  userInfoReady = true;
  manager->Stop();
  return answer;
}

bool StatsRecord::SendStartReport() {
  runStart = Now();
  const std::string answer = QueryUserInfo();
  {
    std::lock_guard<std::mutex> hold(lock_);
    userInfoJson = answer;
  }
  const std::string text = BuildReportText(BuildStartInstallObject());
  return SendReport(reportUrl, key::kIndexCommonSoftInstall, text, "", "");
}

bool StatsRecord::SendEndReport(const FinishOptions& options) {
  const std::string status = GetInstallStatus();
  if (downloadEnd == 0) downloadEnd = Now();
  runEnd = Now();
  bool askAgain = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    askAgain = userInfoJson.empty();
  }
  if (askAgain) {
    const std::string answer = QueryUserInfo();
    std::lock_guard<std::mutex> hold(lock_);
    userInfoJson = answer;
  }
  const std::string text = BuildReportText(BuildEndInstallObject(options));

  const bool keepZip = ReadDebugSwitch(kSwitchTestTokenFromCookies);
  const bool failed = status == key::kStatusInstallFail || status == key::kStatusDownloadFail;
  const bool tokenFailed = useCookiesToken && cookiesTokenError != 0;
  if (!failed && !tokenFailed && !keepZip) {
    return SendReport(reportUrl, key::kIndexCommonSoftInstall, text, "", "");
  }
  // Failures (and the cookie-token test) carry the install log along.
  const std::string zipPath = LogZipPath();
  ReportLogZip(logPath, zipPath);
  const bool delivered = SendReport(reportUrl, key::kIndexCommonSoftInstall, text, status, zipPath);
  if (!keepZip) DeleteFileAt(AnsiToWide(zipPath));
  return delivered;
}

bool SendStartReportWithRetry(StatsRecord& record, const ReportRetry& retry, int* made) {
  return RunWithRetry(retry, made, [&record] { return record.SendStartReport(); });
}

bool SendEndReportWithRetry(StatsRecord& record, const FinishOptions& options,
                            const ReportRetry& retry, int* made) {
  return RunWithRetry(retry, made, [&record, &options] { return record.SendEndReport(options); });
}
