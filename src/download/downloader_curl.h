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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/download_lock.h"
#include "download/downloader.h"
#include "download/engine_threads.h"
#include "download/kept_target.h"
#include "download/mirror_survey_plan.h"
#include "download/progress_publisher.h"
#include "download/range_planner.h"
#include "download/range_transfer.h"
#include "download/streamed_block_digests.h"
#include "download/target_file.h"
#include "download/xml_parse.h"

// Threads per mirror when the item does not name a count between 1 and 10.
constexpr int32_t kDefaultThreadsPerMirror = 2;

// Makes the prober of a survey: its requests end once `cancel` is set and go
// through `proxy` where the survey uses one.
using MirrorProberFactory = std::function<std::unique_ptr<IMirrorProber>(
    const std::atomic<bool>& cancel, const ProxySettings& proxy)>;

// What the engine asks the network through; empty members take the network
// ones (CurlMirrorProber, CreateCurlRangeTransfer). Tests hand in their own.
struct DownloaderNetwork {
  MirrorProberFactory prober;
  RangeTransferFactory transfer;
  // How long the run waits for the network when every mirror has failed.
  uint32_t networkWaitLimitMs = kNetworkWaitLimitMs;
};

// The facade: the operations the setup calls, over the engine's roles. The
// survey's requests (CurlMirrorProber) and the range transfers
// (RangeTransfer) are classes of their own; so are the range rules (RangePlanner, whose actions
// change the run through PlanState), the threads (EngineThreads), the read-back of the target
// (TargetVerifier) and the progress readers take (ProgressPublisher). What is left here keeps the
// run's records under the download lock, writes the ranges' bytes and applies the planner's
// answers; its parts are in downloader_curl.cpp (the run's end, Stop, queries),
// downloader_curl_start.cpp, downloader_curl_ranges.cpp, downloader_curl_plan.cpp and
// mirror_survey.cpp. Tests hand in their own network side (DownloaderNetwork) instead of deriving
// from it: nothing outlives the engine's own destructor, which stops and joins every thread.
class DownloaderCurl final : public IDownloader {
 public:
  explicit DownloaderCurl(DownloaderNetwork network = {});
  ~DownloaderCurl() override;
  DownloaderCurl(const DownloaderCurl&) = delete;
  DownloaderCurl& operator=(const DownloaderCurl&) = delete;

  // IDownloader.
  using IDownloader::StartFromText;
  HResult StartFromText(const char* text, size_t length, const std::wstring& target) override;
  HResult BeginDownload(const DownloadItem& item) override;
  HResult Stop() override;
  bool IsDownloading() override;
  HResult SetCallback(const DownloadCallback& callback) override;
  std::shared_ptr<const ProgressSnapshot> Progress() override;
  int32_t GetState() override;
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
  virtual HResult LoadDescriptorText(const char* text, size_t length);
  virtual HResult LoadConfig(const std::shared_ptr<IXMLParse>& xml, const std::wstring& target);
  // The mirror survey: fills the mirrors in use and the fallback record.
  virtual HResult CheckDownload(DownloadItem& item);
  // Cuts the file into ranges, starts them and the dispatcher.
  virtual HResult InitDownload();
  // Starts the transfer and worker thread of a range of the table; the
  // caller holds the download lock.
  virtual HResult BeginDownloadItem(RangeItem& range);

 private:
  // Where the range transfers hand their bytes, faults and abort checks: a
  // member of its own, so that a transfer's call never goes through the
  // engine's own table of virtual functions, which its destruction rewrites
  // while the transfers are still being stopped.
  class Sink final : public IRangeSink {
   public:
    explicit Sink(DownloaderCurl& engine) : engine_(engine) {}
    size_t OnRangeBytes(int32_t id, int64_t offset, const char* data, size_t bytes) override {
      return engine_.OnRangeBytes(id, offset, data, bytes);
    }
    void OnRangeFault(int32_t id, const std::string& fault) override {
      engine_.OnRangeFault(id, fault);
    }
    bool ShouldAbortRange(int32_t id) override { return engine_.ShouldAbortRange(id); }

   private:
    DownloaderCurl& engine_;
  };
  size_t OnRangeBytes(int32_t id, int64_t offset, const char* data, size_t bytes);
  void OnRangeFault(int32_t id, const std::string& fault);
  bool ShouldAbortRange(int32_t id);

  // Stop, then waits for every thread of the engine.
  void StopAndJoin();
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
  // Opens the target for the run (or keeps the one held since the
  // descriptor was read), its length set, and the streamed digests reset;
  // false with `openError` when it cannot be written. Under the lock.
  bool PrepareTarget(std::string& openError);
  // A resumed run: the blocks an earlier run left verified count as good.
  void KeepWhatTheTargetHolds();
  // Stops and joins the threads of an earlier run before a new start.
  void PrepareStart();
  void WorkerThread(uint32_t key, int32_t id, std::unique_ptr<IRangeTransfer> transfer);
  void Dispatch();
  // The wait's question: mirror `url` reports the file's length (asked
  // without the lock; Stop ends it).
  bool AskMirror(const std::string& url);
  // Writes at a file offset; counts and sends event 3. Under the lock.
  size_t WriteAt(int32_t rangeId, const char* data, size_t bytes, int64_t offset);

  // The target's bytes could not be written: the run ends (under the lock).
  void DiskFailed(const std::string& what);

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
  // One action of a plan; false when it ended the dispatcher's work.
  bool ApplyAction(const PlanAction& action, bool last);
  void LogNetworkWait(const PlanAction& action, const NetworkWait& before);
  // The file verified: flushed, the run ends (event 5, or 4 when bytes were
  // lost on the way to the disk).
  void FinishVerified();
  void ApplyFailure(const PlanAction& action, bool last);
  // The dispatcher gives up on a failed range with no mirror left.
  void GiveUpDispatch(const PlanAction& action);
  double FallbackKBLocked() const;
  // Under m_lock: hands the progress to the publisher, at most once a
  // progress period unless `force`.
  void PublishProgress(bool force);

  const DownloaderNetwork m_network;
  Sink m_sink{*this};
  DownloadLock m_lock;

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
  // The range table and what the planner's actions change besides.
  PlanState m_plan;
  TargetFile m_file;
  // The target after a verified download, held until TakeVerifiedFile.
  std::unique_ptr<HeldFile> m_verified;
  // Block digests of what the ranges wrote, so that verification reads back
  // only the blocks they cannot vouch for.
  StreamedBlockDigests m_streamed;
  uint64_t m_fileSize = 0;
  uint64_t m_bytesWritten = 0;
  int32_t m_initialRanges = 0;
  // What the target an earlier run left still holds (empty: nothing kept).
  KeptTarget m_kept;
  // The question a pass left to ask while the run waits for the network.
  std::string m_question;
  bool m_usingFallback = false;
  int32_t m_curlError = 0;
  std::string m_lastFailLink;
  std::string m_repairLink;
  std::vector<FallbackUseRecord> m_fallbackRecords;
  ProxySettings m_proxy;
  DownloadCallback m_callback;
  std::wstring m_targetPath;
  uint32_t m_threadCounter = 0;

  // The progress as last published, for readers that must not wait for
  // m_lock (a window painting while the transfers write).
  ProgressPublisher m_progress;

  // The descriptor thread, the dispatcher and the range workers.
  EngineThreads m_threads;
  // Wakes the dispatcher early when the run ends.
  std::mutex m_wakeLock;
  std::condition_variable m_wake;
};
