// The statistics record of one run of the setup: the facts of this
// installation under the statistics' names, filled step by step by the setup
// flow and read by the start and end reports, which turn it into the JSON
// documents the statistics service receives.
//
// The record is written by several threads (the installation worker, the
// download page's repaint, the report threads, the cookie-token step). Flags,
// numbers and times that one operation sets alone are atomics; texts, lists
// and the values set together with them are guarded by the record's lock,
// which every operation takes. Reading those plain fields directly is for a
// thread that knows the others are done (tests, the end report's own thread
// after the flow stopped).
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "stats/json_doc.h"
#include "stats/mirror_stats.h"

// The flags of the finish page that the end report carries, in this order:
// eight one-byte flags, then the thank-you page's opening result.
struct FinishOptions {
  bool downloadDone = false;  // not reported
  bool autoInstall = false;   // the countdown started the installation
  bool runApp = false;        // the user started the product from the finish page
  bool changeInstallPath = false;
  bool addPlan = true;        // the user-experience programme box
  bool createDesktop = true;  // the desktop shortcut box
  bool autoRunApp = true;     // the product was started automatically at the end
  bool spare = false;
  int32_t shellExecuteResult = -1;  // -1: the thank-you page was not opened
};

// Seconds of the system tick counter (GetTickCount / 1000).
using StatsClock = uint32_t (*)();

// The product identity and the user-information state shared by the
// reports and the cookie-token step.
class StatsIdentity {
 public:
  StatsIdentity(std::string domain, std::string productId, std::string appKey, bool x64Edition,
                std::string languageCode = std::string());
  virtual ~StatsIdentity() = default;
  StatsIdentity(const StatsIdentity&) = delete;
  StatsIdentity& operator=(const StatsIdentity&) = delete;

  const std::string domain;     // the product's web domain
  const std::string productId;  // identifier of the edition being installed; "client_id"
  const std::string appKey;     // the product's application code; "id"
  std::string appFrom;          // origin of the setup; "app_from" (lock)
  // A user-information query has produced its answer; the cookie-token step
  // waits for it.
  std::atomic<bool> userInfoReady{false};
  std::atomic<bool> useCookiesToken{false};   // the cookie-token step ran
  std::atomic<int32_t> cookiesTokenError{0};  // its result
  const bool x64Edition;                      // the 64-bit edition is installed
  const std::string languageCode;             // language of the setup's texts; "language"

  void SetAppFrom(const std::string& text);

  // The app object: "language", "system_version", "id", "type", "version",
  // "client_id", "app_name", "app_from".
  JsonDoc BuildAppObject(const std::string& appKey, const std::string& version,
                         const std::string& productName, const std::string& productId,
                         bool x64Edition) const;
  // The user_info object: "machine_id" (this machine's), "mail", "token_id".
  JsonDoc BuildUserInfoObject(const std::string& mail, const std::string& token) const;

  // Asks the user-information service for this machine's data and waits for
  // the answer: the service's data object as text, the cached one when the
  // service cannot be reached, or empty. Sets userInfoReady and the
  // process-wide user token.
  std::string QueryUserInfo();

  // Posts one report as a multipart form to url + "?index=" + index: parts
  // "index" and "json_data", and, when `uploadFile` names an existing file,
  // "upload_type" and the file as "upload_file". True only when the answer
  // is a JSON object whose "result" object has "res" set to the literal true.
  bool SendReport(const std::string& url, const std::string& index, const std::string& json,
                  const std::string& uploadType, const std::string& uploadFile) const;

 protected:
  mutable std::mutex lock_;
};

// What the setup flow knows when it opens the window and makes the record.
struct StatsRecordArgs {
  std::string reportUrl;  // the statistics address, path "/api/common_json_post/"
  std::string uuid;       // identifier of this run; empty: a new GUID text
  std::string appKey;
  std::string option;   // run option installOption
  std::string source;   // run option installSource
  std::string version;  // package version without its dots
  std::string logPath;  // full path of the install log (ANSI)
  std::string domain;
  std::string productId;
  std::string productName;
  std::string mail;
  std::string languageCode;  // the language the window's texts are in
  bool x64Edition = false;
  bool x64System = false;
  bool silent = false;
};

class StatsRecord : public StatsIdentity {
 public:
  explicit StatsRecord(const StatsRecordArgs& args);

  const std::string reportUrl;
  const std::string uuid;
  const std::string option;
  const std::string source;
  const std::string logPath;
  const std::string systemLanguage;  // English name of the user's locale language
  const std::string version;
  const std::string productName;
  const std::string mail;
  std::string userInfoJson;       // the last user-information answer (lock)
  std::string lastFailLink;       // (lock)
  std::string repairLink;         // (lock)
  std::string downloadLastError;  // (lock)
  std::string installLastError;   // (lock)
  int32_t installErrorCode = 0;   // (lock)
  int32_t downloadErrorCode = 0;  // (lock)
  int32_t curlError = 0;          // (lock)
  const bool x64System;
  const bool silent;
  std::atomic<bool> usingFallback{false};
  std::atomic<bool> thankYouShown{false};
  std::atomic<bool> downloadOk{false};
  std::atomic<bool> installOk{false};
  std::atomic<bool> started{false};
  std::atomic<bool> installing{false};
  std::atomic<bool> downloadFinished{false};
  std::atomic<int32_t> progressRate{0};
  std::atomic<int32_t> speed{0};
  std::atomic<int32_t> averageSpeed{0};
  std::atomic<uint32_t> runStart{0}, runEnd{0};
  std::atomic<uint32_t> downloadStart{0}, downloadEnd{0};
  std::atomic<uint32_t> installStart{0}, installEnd{0};
  bool fallbackRepair = false, fallbackFail = false;      // (lock)
  bool fallbackTimeout = false, fallbackSuccess = false;  // (lock)
  std::vector<MirrorStat> allUrlInfo;                     // (lock)
  std::vector<MirrorStat> usedUrlInfo;                    // (lock)
  double fallbackKB = 0;                                  // (lock)

  // The installation worker has started.
  void MarkStarted();
  void OnDownloadStart();
  // Called on every repaint of the download page.
  void OnProgress(int32_t percent, int32_t currentSpeed, int32_t average, bool fallback);
  void OnDownloadEnd(const DownloadOutcome& outcome);
  void OnInstallStart();
  // The flow passes the thank-you flag as opened only after a success.
  void OnInstallEnd(bool ok, int32_t errorCode, const std::string& errorName, bool thankYouOpened);

  // "cancel", "donwload_cancel", "success", "install_cancel", "install_fail"
  // or "downLoad_fail". A cancelled download or installation ends its
  // interval now.
  std::string GetInstallStatus();

  // The install objects of the start and the end report.
  JsonDoc BuildStartInstallObject() const;
  JsonDoc BuildEndInstallObject(const FinishOptions& options);

  // One attempt of each report (see SendStartReportWithRetry for the loop
  // the setup window runs). True when the service took the report.
  bool SendStartReport();
  bool SendEndReport(const FinishOptions& options);

  // The log zip a failure report uploads: logPath with every ".log" made
  // ".zip" (".zip" appended when it has none).
  std::string LogZipPath() const;

  // Tests only: the clock the record reads "now" from.
  void SetClockForTesting(StatsClock clock) { clock_ = clock; }

 private:
  uint32_t Now() const { return clock_(); }
  std::string InstallStatusLocked();
  // The report document: the user-information answer's members, then
  // user_info (unless the answer has one), app and `install`.
  std::string BuildReportText(JsonDoc install) const;

  StatsClock clock_;
};

// The attempts of a report: the setup window makes up to ten, 500 ms apart.
struct ReportRetry {
  int attempts = 10;
  std::chrono::milliseconds pause{500};
};

// Runs the start (end) report until it is delivered or the attempts are
// used up, pausing after each failed attempt. Answers whether it was
// delivered; `made` (when given) receives the number of attempts.
bool SendStartReportWithRetry(StatsRecord& record, const ReportRetry& retry = {},
                              int* made = nullptr);
bool SendEndReportWithRetry(StatsRecord& record, const FinishOptions& options,
                            const ReportRetry& retry = {}, int* made = nullptr);
