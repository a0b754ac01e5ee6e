#include "stats/web_stats_manager.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "stats/check_new_version.h"
#include "stats/web_stats_cache.h"
#include "system/site_settings.h"

namespace {

constexpr char kTokenUserInfo[] = "user_info";
constexpr char kTokenId[] = "token_id";

// A test may point the queries elsewhere while workers read the address.
std::mutex g_baseUrlLock;
std::string g_testBaseUrl;

// One started query: its thread, the flag that interrupts it and the future
// that tells when it has ended.
struct WebStatsWorker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> interrupted;
  std::future<void> ended;
};

}  // namespace

class WebStatsManager : public IWebStatsManager {
 public:
  explicit WebStatsManager(const WebStatsConfig& config);
  ~WebStatsManager() override;
  WebStatsManager(const WebStatsManager&) = delete;
  WebStatsManager& operator=(const WebStatsManager&) = delete;

  bool Init() override { return true; }
  void SetLogCallback(WebStatsLogCallback callback) override { state_->log.store(callback); }
  // Taken by the queries started after it.
  void SetEmail(const std::string& email) override { config_.email = email; }
  void Start() override;
  std::string GetResult() override;
  bool UploadOptionTryData(const OptionTryData&) override { return false; }
  bool Stop() override;
  bool IsFinished() override;
  std::string GetToken() override;
  int32_t GetTokenFromCookies(const std::string&, int32_t) override { return 0; }

 private:
  WebStatsConfig config_;
  std::shared_ptr<WebStatsState> state_;
  // Used by the caller's thread only; list nodes stay where they are.
  std::list<WebStatsWorker> workers_;
  WebStatsWorker* lastWorker_ = nullptr;
};

WebStatsManager::WebStatsManager(const WebStatsConfig& config)
    : config_(config), state_(std::make_shared<WebStatsState>()) {
  std::string cached;
  if (LoadWebStatsCache(WebStatsCachePath(config_.cacheFolder), cached)) {
    std::lock_guard<std::mutex> hold(WebStatsResultLock());
    state_->resultText = std::move(cached);
  }
}

WebStatsManager::~WebStatsManager() {
  // A worker still running keeps the shared state alive and ends on its own.
  Stop();
}

void WebStatsManager::Start() {
  WebStatsWorker worker;
  worker.interrupted = std::make_shared<std::atomic<bool>>(false);
  // The worker owns copies of everything it touches.
  std::packaged_task<void()> task(
      [config = config_, state = state_, interrupted = worker.interrupted]() {
        CheckNewVersion(config, *state, *interrupted);
      });
  worker.ended = task.get_future();
  try {
    worker.thread = std::thread(std::move(task));
  } catch (const std::exception& error) {
    // No thread: the query is not made and IsFinished stays true.
    if (const WebStatsLogCallback log = state_->log.load()) {
      log("Error: WebStatsManager catch exception!! %s %s %d\n", error.what(), "WebStatsManager",
          __LINE__);
    }
    return;
  }
  workers_.push_back(std::move(worker));
  lastWorker_ = &workers_.back();
}

std::string WebStatsManager::GetResult() {
  std::lock_guard<std::mutex> hold(WebStatsResultLock());
  return state_->resultText;
}

bool WebStatsManager::Stop() {
  for (WebStatsWorker& worker : workers_) {
    worker.interrupted->store(true);
    if (worker.thread.joinable()) worker.thread.detach();
  }
  return true;
}

bool WebStatsManager::IsFinished() {
  if (lastWorker_ == nullptr || !lastWorker_->thread.joinable()) return true;
  if (lastWorker_->ended.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    return false;
  }
  lastWorker_->thread.join();
  return true;
}

std::string WebStatsManager::GetToken() {
  JsonDoc result;
  if (!result.Parse(GetResult())) return std::string();
  JsonView userInfo;
  std::string token;
  if (!result.GetObject(kTokenUserInfo, userInfo) || !userInfo.GetString(kTokenId, token)) {
    return std::string();
  }
  return token;
}

bool CreateWebStatsManager(const WebStatsConfig& config,
                           std::shared_ptr<IWebStatsManager>& manager) {
  try {
    manager = std::make_shared<WebStatsManager>(config);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string UserInfoServiceBaseUrl() {
  std::lock_guard<std::mutex> hold(g_baseUrlLock);
  return g_testBaseUrl.empty() ? std::string(site::kUserInfoBaseUrl) : g_testBaseUrl;
}

void SetUserInfoServiceBaseUrlForTesting(const std::string& baseUrl) {
  std::lock_guard<std::mutex> hold(g_baseUrlLock);
  g_testBaseUrl = baseUrl;
}
