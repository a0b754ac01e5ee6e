/*
 * Stores each step of one setup run in the record: worker start, download start, progress,
 * download end, install start and end, and the thank-you flag. Times are whole seconds from
 * clock_. Grouped texts and values are written under the shared lock, and single flags go to
 * atomics. GetInstallStatus turns the flags into the status text, and LogZipPath names the archive
 * beside the log.
 */
#include "stats/stats_record.h"

#include "stats/stats_keys.h"
#include "system/format_text.h"
#include "system/tick_count.h"
#include "system/user_locale.h"

namespace {

// Whole seconds, truncated: a tick count of 2999 gives 2.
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
  appFrom_ = text;
}

// An empty uuid gets a fresh GUID text. The locale language is read only here, so a later locale
// change does not reach the reports.
StatsRecord::StatsRecord(const StatsRecordArgs& args)
    : StatsIdentity(args.domain, args.productId, args.appKey, args.x64Edition, args.languageCode),
      reportUrl_(args.reportUrl),
      uuid_(args.uuid.empty() ? NewGuidText() : args.uuid),
      option_(args.option),
      source_(args.source),
      logPath_(args.logPath),
      systemLanguage_(GetUserLocaleLanguageName()),
      version_(args.version),
      productName_(args.productName),
      mail_(args.mail),
      x64System_(args.x64System),
      silent_(args.silent),
      clock_(&TickSeconds) {}

void StatsRecord::MarkStarted() { started_ = true; }

void StatsRecord::OnDownloadStart() {
  downloadStart_ = Now();
  // Cleared so that a download started again reads as cancelled until its own OnDownloadEnd.
  downloadFinished_ = false;
}

void StatsRecord::OnProgress(int32_t percent, int32_t currentSpeed, int32_t average,
                             bool fallback) {
  progressRate_ = percent;
  speed_ = currentSpeed;
  averageSpeed_ = average;
  usingFallback_ = fallback;
}

void StatsRecord::OnDownloadEnd(const DownloadOutcome& outcome) {
  downloadEnd_ = Now();
  {
    std::lock_guard<std::mutex> hold(lock_);
    downloadLastError_ = outcome.downloadErrorText;
    downloadErrorCode_ = outcome.downloadErrorCode;
    curlError_ = outcome.curlError;
    lastFailLink_ = outcome.lastFailLink;
    repairLink_ = outcome.repairLink;
    allUrlInfo_ = outcome.allUrlInfo;
    usedUrlInfo_ = outcome.usedUrlInfo;
    fallbackKB_ = outcome.fallbackKB;
    fallbackRepair_ = outcome.fallbackRepair;
    fallbackFail_ = outcome.fallbackFail;
    fallbackTimeout_ = outcome.fallbackTimeout;
    fallbackSuccess_ = outcome.fallbackSuccess;
  }
  // The flags are stored after the guarded values, with downloadFinished_ last, so a status read
  // that sees the download finished also sees its downloadOk_.
  downloadOk_ = outcome.downloadOk;
  downloadFinished_ = true;
}

void StatsRecord::SetThankYouShown(bool shown) { thankYouShown_ = shown; }

void StatsRecord::OnInstallStart() {
  installStart_ = Now();
  installing_ = true;
}

void StatsRecord::OnInstallEnd(bool ok, int32_t errorCode, const std::string& errorName,
                               bool thankYouOpened) {
  installEnd_ = Now();
  {
    std::lock_guard<std::mutex> hold(lock_);
    installLastError_ = errorName;
    installErrorCode_ = errorCode;
  }
  installOk_ = ok;
  thankYouShown_ = thankYouOpened;
  // Cleared only after installOk_ is stored, so a status read never finds a successful
  // installation neither running nor successful.
  installing_ = false;
}

std::string StatsRecord::GetInstallStatus() {
  std::lock_guard<std::mutex> hold(lock_);
  return InstallStatusLocked();
}

std::string StatsRecord::InstallStatusLocked() {
  namespace key = stats_key;
  // Checked in this order, and the first match wins. For example: started, download finished and
  // ok, not installing and installOk_ false gives install_fail. Every call that lands on a cancel
  // case moves the matching end time to now again.
  if (!started_) return key::kStatusCancel;
  if (!downloadFinished_) {
    downloadEnd_ = Now();
    return key::kStatusDownloadCancel;
  }
  if (installOk_) return key::kStatusSuccess;
  if (installing_) {
    installEnd_ = Now();
    return key::kStatusInstallCancel;
  }
  if (downloadOk_) return key::kStatusInstallFail;
  return key::kStatusDownloadFail;
}

std::string StatsRecord::LogZipPath() const {
  // Only the last ".log": a folder named "x.log" on the way stays as it is,
  // so the archive lies beside the log.
  std::string path = logPath_;
  const size_t at = path.rfind(".log");
  const size_t separator = path.find_last_of("\\/");
  // Replaced only when the match lies after the last separator. So C:\a.log\setup.log becomes
  // C:\a.log\setup.zip, while C:\logs\setup.txt is left for the append below and becomes
  // setup.txt.zip.
  if (at != std::string::npos && (separator == std::string::npos || at > separator)) {
    path.replace(at, 4, ".zip");
  }
  // Never the log itself: writing and then deleting the zip would lose it.
  if (path == logPath_) path += ".zip";
  return path;
}
