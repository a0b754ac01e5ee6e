#include "setup/download_step.h"

#include <utility>
#include <vector>

#include "download/error_codes.h"
#include "setup/download_stats.h"
#include "system/install_log.h"

namespace {

constexpr unsigned kPollMs = 1000;
// The pause between the engine's end and reading its results.
constexpr unsigned kAfterDownloadMs = 2000;

}  // namespace

DownloadOutcome CollectDownloadOutcome(IDownloader& engine, int32_t state, bool packageOk) {
  DownloadOutcome outcome;
  std::vector<MirrorRecord> all, used;
  std::vector<UrlSizeRecord> sizes;
  std::vector<FallbackUseRecord> fallbacks;
  engine.GetAllUrlInfo(all);
  engine.GetUsedUrls(used);
  engine.GetUrlSizes(sizes);
  engine.GetFallbackRecords(fallbacks);
  BuildMirrorStats(all, used, sizes, fallbacks, outcome);
  outcome.fallbackKB = engine.GetFallbackKB();
  outcome.downloadOk = state == kStateFinished && packageOk;
  outcome.downloadErrorCode = engine.GetErrorCode();
  outcome.downloadErrorText = engine.GetErrorText();
  // Finished, but no verified file to hand over: a digest failure.
  if (state == kStateFinished && !packageOk) {
    outcome.downloadErrorCode = static_cast<int32_t>(DownloadError::CheckHashError);
    outcome.downloadErrorText = DownloadErrorName(DownloadError::CheckHashError);
  }
  outcome.curlError = engine.GetCurlError();
  outcome.lastFailLink = engine.GetLastFailLink();
  outcome.repairLink = engine.GetRepairLink();
  return outcome;
}

DownloadStep::~DownloadStep() {
  Stop();
  Release();
}

DownloadResult DownloadStep::Run(const std::wstring& file, bool is64Edition,
                                 const DownloadSteps& steps) {
  DownloadResult result;
  // Wide from the folder query to the open: no code page and no cut on the
  // way. An empty target (a link where the folders should be) fails the
  // download at the open.
  result.target = services_.DownloadTarget(file);
  if (result.target.empty()) WriteLog("SetupDlg::DoInstall no safe download folder.\n");

  std::unique_ptr<IDownloader> engine = services_.CreateDownloader();
  if (!engine) {
    WriteLog("SetupDlg::DoInstall pDownload = NULL.\n");
    return result;  // kNoEngine
  }
  if (steps.started) steps.started();
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    ended_ = finished_ = alreadyComplete_ = false;
    percent_ = 0;
  }
  engine->SetCallback(
      [this](int32_t event, intptr_t a, intptr_t b) { return OnEvent(event, a, b); });

  const std::string descriptor = services_.LoadDescriptorText(is64Edition);
  if (descriptor.empty()) {
    result.end = DownloadEnd::kNoDescriptor;
    return result;
  }
  IDownloader* running = engine.get();
  {
    std::lock_guard<std::mutex> hold(engineLock_);
    engine_ = std::move(engine);
  }
  // The window may have closed meanwhile: the closing sequence stops the
  // engine it finds, so one made after that is not started at all.
  if (!steps.cancelled())
    running->StartFromText(descriptor.data(), descriptor.size(), result.target);
  const uint32_t startTick = services_.TickCount();
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    startTick_ = startTick;
  }
  AwaitEnd(*running, steps);
  if (steps.cancelled()) {
    // The engine stops and its threads are waited for here, so none of them
    // calls back into a flow that goes away. The end report then says the
    // download was cancelled.
    running->Stop();
    Release();
    result.end = DownloadEnd::kCancelled;
    return result;
  }
  result.seconds = static_cast<int>((services_.TickCount() - startTick) / 1000);
  services_.Sleep(kAfterDownloadMs);
  return Settle(*running, std::move(result), steps);
}

void DownloadStep::AwaitEnd(IDownloader& engine, const DownloadSteps& steps) {
  // The engine is asked outside the lock: its threads take that lock in
  // their events.
  while (!steps.cancelled() && (engine.IsDownloading() || !Ended())) {
    const bool fallback = engine.IsUsingFallback();
    {
      std::lock_guard<std::mutex> hold(stateLock_);
      usedFallback_ = fallback;
    }
    services_.Sleep(kPollMs);
  }
}

DownloadResult DownloadStep::Settle(IDownloader& engine, DownloadResult result,
                                    const DownloadSteps& steps) {
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    if (alreadyComplete_) result.seconds = 1;
  }
  const int32_t state = engine.GetState();
  WriteLog("Download Finish Result : %s(%d).\n", state == kStateFinished ? "succeed" : "failed",
           state);
  // The package as the engine wrote and verified it, still held by that
  // handle and checked once more through it: what is installed is what was
  // verified.
  std::shared_ptr<const IReadAtSource> package(engine.TakeVerifiedFile());
  const DownloadOutcome outcome = CollectDownloadOutcome(engine, state, package != nullptr);
  if (steps.ended) steps.ended(outcome);
  result.usedFallback = engine.IsUsingFallback();
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    usedFallback_ = result.usedFallback;
  }
  engine.Stop();
  Release();  // the engine's destructor waits for its threads; nothing of it runs after

  if (steps.cancelled()) {
    result.end = DownloadEnd::kCancelled;
  } else if (outcome.downloadOk) {
    result.end = DownloadEnd::kSucceeded;
    result.package = std::move(package);
  } else if (state == kStateVersionRejected ||
             outcome.downloadErrorCode == static_cast<int32_t>(DownloadError::NeedUpdateDownload)) {
    // A descriptor newer than this setup: the engine fails with error code 2
    // (its state then reads 4, so the state alone would never tell).
    result.end = DownloadEnd::kOutOfDate;
  } else {
    result.end = DownloadEnd::kFailed;
  }
  return result;
}

void DownloadStep::Release() {
  std::unique_ptr<IDownloader> released;
  {
    std::lock_guard<std::mutex> hold(engineLock_);
    released = std::move(engine_);
  }
  released.reset();
}

int DownloadStep::OnEvent(int32_t event, intptr_t a, intptr_t b) {
  std::lock_guard<std::mutex> hold(stateLock_);
  switch (event) {
    case kEventProgress: {
      const auto done = static_cast<uint32_t>(a);
      const auto total = static_cast<uint32_t>(b);
      if (total != 0) percent_ = WholePercent(done, total);
      break;
    }
    case kEventFailed:
      ended_ = true;
      break;
    case kEventFinished:
      finished_ = true;
      if (b == 1 && a == 0) alreadyComplete_ = true;
      ended_ = true;
      break;
    default:
      break;
  }
  return 1;
}

void DownloadStep::Stop() {
  std::lock_guard<std::mutex> hold(engineLock_);
  if (engine_) engine_->Stop();
}

std::shared_ptr<const ProgressSnapshot> DownloadStep::Progress() {
  std::lock_guard<std::mutex> hold(engineLock_);
  return engine_ ? engine_->Progress() : nullptr;
}

bool DownloadStep::Ended() const {
  std::lock_guard<std::mutex> hold(stateLock_);
  return ended_;
}

int DownloadStep::Percent() const {
  std::lock_guard<std::mutex> hold(stateLock_);
  return percent_;
}

bool DownloadStep::Finished() const {
  std::lock_guard<std::mutex> hold(stateLock_);
  return finished_;
}

bool DownloadStep::UsedFallback() const {
  std::lock_guard<std::mutex> hold(stateLock_);
  return usedFallback_;
}

uint32_t DownloadStep::StartTick() const {
  std::lock_guard<std::mutex> hold(stateLock_);
  return startTick_;
}
