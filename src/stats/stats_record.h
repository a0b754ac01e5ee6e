// The statistics record of one run of the setup: the facts of this
// installation under the statistics' names, filled step by step by the setup
// flow and read by the start and end reports, which turn it into the JSON
// documents the statistics service receives.
//
// The record's facts are private: its operations store them, one step of the
// run each, and its reports read them. In the setup one object owns the
// record (RunReport, setup/run_report.h) and is the only caller of those
// operations. They run on several threads (the installation worker, the
// progress sampler, the report threads, the cookie-token step): flags,
// numbers and times that one operation sets alone are atomics; texts, lists
// and the values set together with them are guarded by the record's lock,
// which every operation takes.
#pragma once
#include <atomic>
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

  const std::string domain;        // the product's web domain
  const std::string productId;     // identifier of the edition being installed; "client_id"
  const std::string appKey;        // the product's application code; "id"
  const bool x64Edition;           // the 64-bit edition is installed
  const std::string languageCode;  // language of the setup's texts; "language"

  // Origin of the setup; "app_from".
  void SetAppFrom(const std::string& text);

  // A user-information query has produced its answer; the cookie-token step
  // waits for it.
  bool UserInfoReady() const { return userInfoReady_.load(); }
  void MarkUserInfoReady() { userInfoReady_ = true; }
  // The cookie-token step ran ("use_cookies_token"), and its result
  // ("use_cookies_token_error").
  void MarkCookieTokenUsed() { useCookiesToken_ = true; }
  void SetCookieTokenError(int32_t error) { cookiesTokenError_ = error; }
  bool CookieTokenUsed() const { return useCookiesToken_.load(); }
  int32_t CookieTokenError() const { return cookiesTokenError_.load(); }

  // The app object: "language", "system_version", "id", "type", "version",
  // "client_id", "app_name", "app_from".
  JsonDoc BuildAppObject(const std::string& appKey, const std::string& version,
                         const std::string& productName, const std::string& productId,
                         bool x64Edition) const;
  // The user_info object: "machine_id" (this machine's), "mail", "token_id".
  JsonDoc BuildUserInfoObject(const std::string& mail, const std::string& token) const;

  // Asks the user-information service for this machine's data and waits for
  // the answer: the service's data object as text, the cached one when the
  // service cannot be reached, or empty. Marks the answer ready and sets the
  // process-wide user token.
  std::string QueryUserInfo();

  // Posts one report as a multipart form to url + "?index=" + index: parts
  // "index" and "json_data", and, when `uploadName` is not empty,
  // "upload_type" and `uploadBytes` as "upload_file" with that file name.
  // True only when the answer is a JSON object whose "result" object has
  // "res" set to the literal true.
  bool SendReport(const std::string& url, const std::string& index, const std::string& json,
                  const std::string& uploadType, const std::string& uploadName,
                  const std::string& uploadBytes = std::string()) const;

 protected:
  mutable std::mutex lock_;

 private:
  std::string appFrom_;  // (lock)
  std::atomic<bool> userInfoReady_{false};
  std::atomic<bool> useCookiesToken_{false};
  std::atomic<int32_t> cookiesTokenError_{0};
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

  // The installation worker has started.
  void MarkStarted();
  void OnDownloadStart();
  // The download's latest progress: whole percent, the current speed of its
  // transfers and the average since its start (bytes per second), and
  // whether the fallback mirror is in use.
  void OnProgress(int32_t percent, int32_t currentSpeed, int32_t average, bool fallback);
  void OnDownloadEnd(const DownloadOutcome& outcome);
  void OnInstallStart();
  // The flow passes the thank-you flag as opened only after a success.
  void OnInstallEnd(bool ok, int32_t errorCode, const std::string& errorName, bool thankYouOpened);
  // Whether the finish opened the thank-you page.
  void SetThankYouShown(bool shown);

  // "cancel", "donwload_cancel", "success", "install_cancel", "install_fail"
  // or "downLoad_fail". A cancelled download or installation ends its
  // interval now.
  std::string GetInstallStatus();

  // The install objects of the start and the end report.
  JsonDoc BuildStartInstallObject() const;
  JsonDoc BuildEndInstallObject(const FinishOptions& options);
  // The whole documents the reports post, built on the last user-information
  // answer (no query is made here).
  std::string BuildStartReportText() const;
  std::string BuildEndReportText(const FinishOptions& options);

  // One attempt of each report (the setup runs every report through
  // SendWithRetry, stats/report_retry.h). True when the service took it.
  bool SendStartReport();
  bool SendEndReport(const FinishOptions& options);

  // The log zip a failure report uploads: logPath with the file name's last
  // ".log" made ".zip" (".zip" appended when it has none).
  std::string LogZipPath() const;

  // Tests only: the clock the record reads "now" from.
  void SetClockForTesting(StatsClock clock) { clock_ = clock; }

 private:
  uint32_t Now() const { return clock_(); }
  std::string InstallStatusLocked();
  // The report document: the user-information answer's members, then
  // user_info (unless the answer has one), app and `install`.
  std::string BuildReportText(JsonDoc install) const;
  // Stores a user-information answer.
  void TakeUserInfo(const std::string& answer);

  const std::string reportUrl_;  // path "/api/common_json_post/"
  const std::string uuid_;
  const std::string option_;
  const std::string source_;
  const std::string logPath_;
  const std::string systemLanguage_;  // English name of the user's locale language
  const std::string version_;
  const std::string productName_;
  const std::string mail_;
  const bool x64System_;
  const bool silent_;
  StatsClock clock_;

  // Set by one operation alone: atomics.
  std::atomic<bool> usingFallback_{false};
  std::atomic<bool> thankYouShown_{false};
  std::atomic<bool> downloadOk_{false};
  std::atomic<bool> installOk_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> installing_{false};
  std::atomic<bool> downloadFinished_{false};
  std::atomic<int32_t> progressRate_{0};
  std::atomic<int32_t> speed_{0};
  std::atomic<int32_t> averageSpeed_{0};
  std::atomic<uint32_t> runStart_{0}, runEnd_{0};
  std::atomic<uint32_t> downloadStart_{0}, downloadEnd_{0};
  std::atomic<uint32_t> installStart_{0}, installEnd_{0};

  // Set together: guarded by the lock.
  std::string userInfoJson_;  // the last user-information answer
  std::string lastFailLink_;
  std::string repairLink_;
  std::string downloadLastError_;
  std::string installLastError_;
  int32_t installErrorCode_ = 0;
  int32_t downloadErrorCode_ = 0;
  int32_t curlError_ = 0;
  bool fallbackRepair_ = false, fallbackFail_ = false;
  bool fallbackTimeout_ = false, fallbackSuccess_ = false;
  std::vector<MirrorStat> allUrlInfo_;
  std::vector<MirrorStat> usedUrlInfo_;
  double fallbackKB_ = 0;
};
