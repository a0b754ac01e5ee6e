#include "stats/stats_record.h"

#include "stats/stats_keys.h"
#include "system/format_text.h"
#include "system/tick_count.h"
#include "system/user_locale.h"

namespace {

uint32_t TickSeconds() { return GetTickCount32() / 1000; }

}  // namespace

StatsIdentity::StatsIdentity(std::string domain, std::string productId, std::string appKey,
                             bool x64Edition, std::string languageCode)
    : domain(std::move(domain)),
      productId(std::move(productId)),
      appKey(std::move(appKey)),
      x64Edition(x64Edition),
      languageCode(std::move(languageCode)) {}

void StatsIdentity::SetAppFrom(const std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  appFrom = text;
}

StatsRecord::StatsRecord(const StatsRecordArgs& args)
    : StatsIdentity(args.domain, args.productId, args.appKey, args.x64Edition, args.languageCode),
      reportUrl(args.reportUrl),
      uuid(args.uuid.empty() ? NewGuidText() : args.uuid),
      option(args.option),
      source(args.source),
      logPath(args.logPath),
      systemLanguage(GetUserLocaleLanguageName()),
      version(args.version),
      productName(args.productName),
      mail(args.mail),
      x64System(args.x64System),
      silent(args.silent),
      clock_(&TickSeconds) {}

void StatsRecord::MarkStarted() { started = true; }

void StatsRecord::OnDownloadStart() {
  downloadStart = Now();
  downloadFinished = false;
}

void StatsRecord::OnProgress(int32_t percent, int32_t currentSpeed, int32_t average,
                             bool fallback) {
  progressRate = percent;
  speed = currentSpeed;
  averageSpeed = average;
  usingFallback = fallback;
}

void StatsRecord::OnDownloadEnd(const DownloadOutcome& outcome) {
  downloadEnd = Now();
  {
    std::lock_guard<std::mutex> hold(lock_);
    downloadLastError = outcome.downloadErrorText;
    downloadErrorCode = outcome.downloadErrorCode;
    curlError = outcome.curlError;
    lastFailLink = outcome.lastFailLink;
    repairLink = outcome.repairLink;
    allUrlInfo = outcome.allUrlInfo;
    usedUrlInfo = outcome.usedUrlInfo;
    fallbackKB = outcome.fallbackKB;
    fallbackRepair = outcome.fallbackRepair;
    fallbackFail = outcome.fallbackFail;
    fallbackTimeout = outcome.fallbackTimeout;
    fallbackSuccess = outcome.fallbackSuccess;
  }
  downloadOk = outcome.downloadOk;
  downloadFinished = true;
}

void StatsRecord::OnInstallStart() {
  installStart = Now();
  installing = true;
}

void StatsRecord::OnInstallEnd(bool ok, int32_t errorCode, const std::string& errorName,
                               bool thankYouOpened) {
  installEnd = Now();
  {
    std::lock_guard<std::mutex> hold(lock_);
    installLastError = errorName;
    installErrorCode = errorCode;
  }
  installOk = ok;
  thankYouShown = thankYouOpened;
  installing = false;
}

std::string StatsRecord::GetInstallStatus() {
  std::lock_guard<std::mutex> hold(lock_);
  return InstallStatusLocked();
}

std::string StatsRecord::InstallStatusLocked() {
  namespace key = stats_key;
  if (!started) return key::kStatusCancel;
  if (!downloadFinished) {
    downloadEnd = Now();
    return key::kStatusDownloadCancel;
  }
  if (installOk) return key::kStatusSuccess;
  if (installing) {
    installEnd = Now();
    return key::kStatusInstallCancel;
  }
  if (downloadOk) return key::kStatusInstallFail;
  return key::kStatusDownloadFail;
}

std::string StatsRecord::LogZipPath() const {
  std::string path = logPath;
  for (size_t at = path.find(".log"); at != std::string::npos; at = path.find(".log", at + 4)) {
    path.replace(at, 4, ".zip");
  }
  // Never the log itself: writing and then deleting the zip would lose it.
  if (path == logPath) path += ".zip";
  return path;
}
