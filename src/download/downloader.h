// The download engine's interface: fetches the file a download descriptor
// describes from several mirrors at once, in byte ranges, into one target
// file, verifies it block by block and reports through events and queries.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "download/download_progress.h"
#include "download/download_types.h"
#include "download/range_item.h"
#include "system/held_file.h"
#include "system/proxy_settings.h"
#include "system/result_codes.h"

// Events handed to the callback as (event, value1, value2).
enum DownloadEvent : int32_t {
  // (bytes written, file size), both cut to 32 bits, after every chunk.
  kEventProgress = 3,
  // (0, 0) or (bytes written, file size): the download failed.
  kEventFailed = 4,
  // (bytes written, file size): complete and verified; (0, 1): the file was
  // already present and nothing was fetched.
  kEventFinished = 5,
  // (range id, address of the RangeItem): a range's worker thread ended.
  kEventRangeEnded = 7,
};

// Download states as GetState answers them.
enum DownloadState : int32_t {
  kStateIdle = 0,             // idle or running
  kStateVersionRejected = 3,  // the descriptor's version needs a newer setup
  kStateFailed = 4,
  kStateFinished = 5,
};

// Kilobytes fetched from one mirror host.
struct UrlSizeRecord {
  std::string host;
  int64_t kilobytes = 0;
};

// Why the fallback mirror was taken.
enum FallbackUseKind : int32_t {
  kFallbackForRepair = 0,
  kFallbackForStall = 1,
  kFallbackForFailure = 2,
  kFallbackForSplit = 3,
};

// One time the fallback mirror was taken because no other mirror was left.
struct FallbackUseRecord {
  std::string host;  // host of the mirror the range was on
  int32_t kind = kFallbackForRepair;
};

// (event, value1, value2) → ignored. Called on the engine's threads, some of
// them holding the download lock: it may read the queries but must not stop
// or delete the downloader.
using DownloadCallback = std::function<int(int32_t, intptr_t, intptr_t)>;

class IDownloader {
 public:
  // Stops the run and waits for every thread of the engine to end.
  virtual ~IDownloader() = default;
  // Reads the descriptor text and runs the download on threads of the
  // engine; returns at once. The text is copied. The target is opened held
  // (system/held_file.h) and stays held after a verified download until
  // TakeVerifiedFile hands it over.
  virtual HResult StartFromText(const char* text, size_t length, const std::wstring& target) = 0;
  // The same with a narrow target (ANSI on Windows, UTF-8 on the host).
  HResult StartFromText(const char* text, size_t length, const std::string& target) {
    return StartFromText(text, length, NarrowTargetToWide(target));
  }
  virtual HResult BeginDownload(const DownloadItem& item) = 0;
  // Ends the run without waiting: transfers abort, no further event 4 or 5.
  virtual HResult Stop() = 0;
  virtual bool IsDownloading() = 0;
  virtual HResult SetCallback(const DownloadCallback& callback) = 0;
  // The latest progress the engine published; never waits for the
  // transfers, and the snapshot is never changed once handed out.
  virtual std::shared_ptr<const ProgressSnapshot> Progress() = 0;
  // A copy of it.
  HResult GetProgress(ProgressSnapshot& snapshot) {
    snapshot = *Progress();
    return kS_OK;
  }
  virtual int32_t GetState() = 0;
  virtual bool IsUsingFallback() = 0;
  virtual int32_t GetErrorCode() = 0;
  virtual std::string GetErrorText() = 0;
  virtual std::string GetLastFailLink() = 0;
  virtual std::string GetRepairLink() = 0;
  virtual int32_t GetCurlError() = 0;
  virtual void GetAllUrlInfo(std::vector<MirrorRecord>& mirrors) = 0;
  virtual void GetUsedUrls(std::vector<MirrorRecord>& mirrors) = 0;
  virtual double GetFallbackKB() = 0;
  virtual void GetUrlSizes(std::vector<UrlSizeRecord>& sizes) = 0;
  virtual void GetFallbackRecords(std::vector<FallbackUseRecord>& records) = 0;
  // After event 5: the target, still held by the handle it was written and
  // verified through, for the installation to read, its digests checked
  // once more through that handle (the whole file's, or every block's). Null
  // when there is none (no verified download, taken already, or the check
  // failed). Stop drops one not taken.
  virtual std::unique_ptr<IReadAtSource> TakeVerifiedFile() = 0;

 private:
  static std::wstring NarrowTargetToWide(const std::string& target);
};

// Makes a DownloaderCurl; false when none could be made.
bool CreateDownloader(IDownloader** downloader);
