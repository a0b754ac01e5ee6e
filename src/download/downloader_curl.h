// The download engine on libcurl's easy interface: one worker thread and one
// transfer per byte range, a dispatcher thread that moves stalled and failed
// ranges and splits long ones, and block verification with repair.
//
// Threads: the caller's (starts, queries, Stop), one descriptor thread per
// start (descriptor, already-present check, mirror survey), one worker per
// range and one dispatcher per run. Everything the threads share is either
// atomic or guarded by the download lock (download_lock.h). The destructor
// stops the run and joins every thread, so nothing touches the object after
// it is gone.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/download_lock.h"
#include "download/downloader.h"
#include "download/mirror_survey_plan.h"
#include "download/range_planner.h"
#include "download/streamed_block_digests.h"
#include "download/target_file.h"
#include "download/xml_parse.h"

// Threads per mirror when the item does not name a count between 1 and 10.
constexpr int32_t kDefaultThreadsPerMirror = 2;
// Range transfers: libcurl ends one that moves less than 1 byte/s for 5 s.
constexpr long kRangeLowSpeedLimit = 1;
constexpr long kRangeLowSpeedTime = 5;
constexpr long kRangeTimeoutSeconds = 20000;

// Survey requests (length and flag page) are bounded so that a mirror that
// accepts and never answers cannot hold the setup. The survey waits for its
// slowest mirror and no range starts before it ends, so the whole bound is
// added to every download that lists such a mirror: 4 s leaves a second
// after the slowest connect for an answer of a few hundred bytes, which a
// mirror fit to serve ranges gives in far less.
constexpr long kSurveyConnectTimeoutSeconds = 3;
constexpr long kSurveyTimeoutSeconds = 4;
// Attempts of the descriptor fetch of StartFromUrl.
constexpr int32_t kDescriptorFetchAttempts = 3;
// How often the writers publish the progress for GetProgress.
constexpr uint32_t kProgressPublishMs = 100;

class DownloaderCurl : public IDownloader {
 public:
  DownloaderCurl();
  ~DownloaderCurl() override;
  DownloaderCurl(const DownloaderCurl&) = delete;
  DownloaderCurl& operator=(const DownloaderCurl&) = delete;

  // IDownloader, in slot order.
  using IDownloader::StartFromText;
  HResult StartFromText(const char* text, size_t length, const std::wstring& target) override;
  HResult StartFromUrl(const std::string& url, const std::string& target) override;
  HResult StartFromFile(const std::wstring& path, const std::string& target) override;
  HResult BeginDownload(const DownloadItem& item) override;
  HResult Stop() override;
  bool IsDownloading() override;
  HResult SetCallback(const DownloadCallback& callback) override;
  HResult GetProgress(ProgressSnapshot& snapshot) override;
  int32_t GetState() override;
  void SetProxy(const ProxySettings& proxy) override;
  bool IsUsingFallback() override;
  int32_t GetErrorCode() override;
  std::string GetErrorText() override;
  std::string GetLastFailLink() override;
  std::string GetRepairLink() override;
  int32_t GetCurlError() override;
  void GetAllUrlInfo(std::vector<MirrorRecord>& mirrors) override;
  void GetUsedUrls(std::vector<MirrorRecord>& mirrors) override;
  double GetFallbackKB() override;
  void GetUrlSizes(std::vector<UrlSizeRecord>& sizes) override;
  void GetFallbackRecords(std::vector<FallbackUseRecord>& records) override;
  std::unique_ptr<IReadAtSource> TakeVerifiedFile() override;

  // The engine's own steps.
  // The descriptor fetched by StartFromUrl has arrived: reads it (StartFromFile).
  virtual HResult OnCfgDownloaded(RangeItem* record);
  virtual HResult LoadDescriptorText(const char* text, size_t length);
  virtual HResult LoadConfig(const std::shared_ptr<IXMLParse>& xml, const std::wstring& target);
  // The mirror survey: fills the mirrors in use and the fallback record.
  virtual HResult CheckDownload(DownloadItem& item);
  // Cuts the file into ranges, starts them and the dispatcher.
  virtual HResult InitDownload();
  // Starts the transfer and worker thread of a range of the table; the
  // caller holds the download lock.
  virtual HResult BeginDownloadItem(RangeItem& range);
  // ICMP echo to the URL's host (without its port): true with the
  // round-trip time in milliseconds when it was answered.
  virtual bool CheckPing(const std::string& url, int32_t& roundTripMs);

  // Survey requests.
  // The length a HEAD request reports; -1 when there is none or it failed.
  int64_t GetDownloadFileLenth(const std::string& url);
  // The body of a GET, or "error" when the transfer failed.
  std::string HttpGetText(const std::string& url);
  // The mirror's flag page allows its use (always true for a fallback URL).
  bool GetNetworkNotFull(const std::string& url);

 protected:
  // Stop, then waits for every thread of the engine. A class that overrides
  // the engine's steps calls it in its destructor, before its own members go.
  void StopAndJoin();

 private:
  struct Transfer;
  friend struct TransferCallbacks;

  void ResetState();
  // Closes the target; the close's result (0 when none was open).
  int CloseFile();
  // Ends the run once: state, downloading cleared, event 4 or 5. Nothing is
  // sent after Stop, and only the first end of a run counts.
  void FinishRun(bool success, intptr_t value1, intptr_t value2);
  void FailRun(int32_t errorCode, intptr_t value1, intptr_t value2);
  void SendEvent(int32_t event, intptr_t value1, intptr_t value2);
  // A copy of the proxy settings, for a transfer being set up.
  ProxySettings Proxy();
  // Thread bodies.
  void DescriptorThread(std::string text);
  HResult ReadDescriptorText(const char* text, size_t length);
  HResult ReadDescriptorFile(const std::wstring& path, const std::wstring& target);
  // Stops and joins the threads of an earlier run before a new start.
  void PrepareStart();
  void FetchDescriptorThread();
  void WorkerThread(int32_t id, std::unique_ptr<Transfer> transfer);
  void Dispatch();
  // Write callback and abort check of a range transfer.
  size_t WriteRangeChunk(Transfer& transfer, const char* data, size_t bytes);
  bool ShouldAbortRange(int32_t id);
  // Writes at a file offset; counts and sends event 3. Under the lock.
  size_t WriteAt(int32_t rangeId, const char* data, size_t bytes, int64_t offset);

  // The target's bytes could not be written: the run ends (under the lock).
  void DiskFailed(const std::string& what);
  // A range's answer is not the range asked for: the mirror's records say
  // why (under the lock).
  void RecordRangeFault(int32_t rangeId, const std::string& url, const std::string& fault);

  // Verification and the planner's answers (under the lock).
  void CheckFinish(int32_t rangeId);
  // Reads the target back against the digests (the streamed ones first).
  VerificationResult CheckHash();
  // Starts the repair of the blocks the streamed digests found bad since
  // the last call (under the lock).
  void RepairFoundBlocks();
  // A range ended while others run: blocks that two ranges wrote and that
  // now hold all their bytes are read back, and a bad one is repaired at
  // once (under the lock).
  void ReadBackSettledBlocks();
  // Verifies and applies the planner's decision; `repair`: bad blocks may be
  // fetched again; `last`: the dispatcher's last word on the run.
  void VerifyAndDecide(bool repair, bool last);
  // The run as the planner sees it.
  PlanSituation Situation() const;
  // Applies the planner's actions in order; false when one ended the
  // dispatcher's work (a failed range with no mirror left).
  bool ApplyPlan(const std::vector<PlanAction>& actions, bool last);
  double FallbackKBLocked() const;
  void JoinThreads();
  // Under m_lock: copies the progress for GetProgress, at most every
  // kProgressPublishMs unless `force`.
  void PublishProgress(bool force);

  DownloadLock m_lock;
  // Guards the thread objects; never held while joining, and taken after
  // m_lock when both are needed.
  std::mutex m_threadLock;

  // Per-run flags read without the lock.
  std::atomic<bool> m_downloading{false};
  std::atomic<bool> m_cancel{false};
  std::atomic<int32_t> m_state{kStateIdle};
  std::atomic<int32_t> m_errorCode{0};
  std::atomic<bool> m_finalEventSent{false};

  // Under m_lock.
  DownloadItem m_item;
  std::vector<MirrorRecord> m_vecUrlCfg;
  std::vector<MirrorRecord> m_allUrls;
  MirrorRecord m_fallback;
  RangeTable m_ranges;
  TargetFile m_file;
  // The target after a verified download, held until TakeVerifiedFile.
  std::unique_ptr<HeldFile> m_verified;
  // Block digests of what the ranges wrote, so that verification reads back
  // only the blocks they cannot vouch for.
  StreamedBlockDigests m_streamed;
  uint64_t m_fileSize = 0;
  uint64_t m_bytesWritten = 0;
  int32_t m_initialRanges = 0;
  bool m_usingFallback = false;
  bool m_repairRequested = false;
  int32_t m_repairPasses = 0;
  int32_t m_curlError = 0;
  std::string m_lastFailLink;
  std::string m_repairLink;
  std::vector<FallbackUseRecord> m_fallbackRecords;
  ProxySettings m_proxy;
  DownloadCallback m_callback;
  std::wstring m_targetPath;
  uint32_t m_threadCounter = 0;

  // The progress as last published, for readers that must not wait for
  // m_lock (a window painting while the transfers write). Taken after
  // m_lock when both are held.
  std::mutex m_publishedLock;
  ProgressSnapshot m_published;
  uint32_t m_publishedTick = 0;

  // The descriptor fetch of StartFromUrl.
  std::string m_cfgUrl;
  std::string m_cfgPath;
  RangeItem m_cfgRecord;
  FILE* m_cfgFile = nullptr;

  // Threads, under m_threadLock.
  std::thread m_descriptorThread;
  std::thread m_dispatchThread;
  std::vector<std::thread> m_workers;
  // Wakes the dispatcher early when the run ends.
  std::mutex m_wakeLock;
  std::condition_variable m_wake;
};
