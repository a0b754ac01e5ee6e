// One download of the package, from the engine's creation to its release,
// as a step that returns one typed outcome. It polls the engine once a
// second, keeps what the engine's events say (percent, finished) for the
// download page, and hands the verified package over on success.
//
// Threads: Run on the installation worker; the engine's threads call
// OnEvent; the window thread reads the progress and may Stop the engine.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "download/downloader.h"
#include "setup/flow_services.h"
#include "stats/mirror_stats.h"
#include "system/read_at_source.h"

enum class DownloadEnd {
  kNoEngine,      // no downloader could be made: nothing more happens
  kNoDescriptor,  // the descriptor resource is missing or empty
  kCancelled,     // the window closed: the engine was stopped and released
  kSucceeded,     // the verified package is in the result
  kOutOfDate,     // the descriptor is newer than this setup
  kFailed,        // any other failure
};

struct DownloadResult {
  DownloadEnd end = DownloadEnd::kNoEngine;
  std::wstring target;  // the package's path below Downloads
  // The verified package, held by the handle that verified it (kSucceeded).
  std::shared_ptr<const IReadAtSource> package;
  int seconds = 0;  // the download's duration; 1 for a file that was complete already
  bool usedFallback = false;
};

// What the step tells its caller on the way (the statistics).
struct DownloadSteps {
  std::function<bool()> cancelled;
  std::function<void()> started;                      // the engine was made
  std::function<void(const DownloadOutcome&)> ended;  // before the engine stops
};

class DownloadStep {
 public:
  explicit DownloadStep(ISetupServices& services) : services_(services) {}
  // Stops and releases an engine that still runs (a window that goes away).
  ~DownloadStep();
  DownloadStep(const DownloadStep&) = delete;
  DownloadStep& operator=(const DownloadStep&) = delete;

  // Downloads the package named `file` with the edition's descriptor.
  DownloadResult Run(const std::wstring& file, bool is64Edition, const DownloadSteps& steps);

  // The engine's events (its threads): 3 progress, 4 failed, 5 finished.
  int OnEvent(int32_t event, intptr_t a, intptr_t b);
  // Stops the running engine, if any (window thread).
  void Stop();

  // The download page's values. The engine's latest progress; null when no
  // engine runs.
  std::shared_ptr<const ProgressSnapshot> Progress();
  int Percent() const;
  bool Finished() const;  // the engine reported success
  bool Ended() const;     // the engine reported its end, success or failure
  bool UsedFallback() const;
  uint32_t StartTick() const;

 private:
  // Polls once a second until the engine ended or the window closes.
  void AwaitEnd(IDownloader& engine, const DownloadSteps& steps);
  // The engine's end: the outcome for the statistics and the result.
  DownloadResult Settle(IDownloader& engine, DownloadResult result, const DownloadSteps& steps);
  void Release();  // stops nothing: the engine's destructor waits for its threads

  ISetupServices& services_;
  // The engine of the attempt; the painting asks it for its progress.
  std::mutex engineLock_;
  std::unique_ptr<IDownloader> engine_;
  // What the events and the polls found (engine threads, worker, painting).
  mutable std::mutex stateLock_;
  int percent_ = 0;
  bool ended_ = false;
  bool finished_ = false;
  bool alreadyComplete_ = false;
  bool usedFallback_ = false;
  uint32_t startTick_ = 0;
};

// The download engine's answers after its end, as the statistics take them.
DownloadOutcome CollectDownloadOutcome(IDownloader& engine, int32_t state, bool packageOk);
