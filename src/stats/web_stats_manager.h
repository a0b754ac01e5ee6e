// The client of the maker's user-information service: asks the service for
// this machine's data on a worker thread, keeps the answer's data object as
// its result text (with the related products worked in and a refresh date
// added) and can keep that text in a cache file between runs.
//
// Callers start a query, poll IsFinished, read GetResult/GetToken and call
// Stop. No operation throws or shows anything; problems go to the log
// callback, which is called from the worker threads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

// Copied into the client at creation.
struct WebStatsConfig {
  std::string appId;        // the product's application code
  std::string platform;     // "x64" or "x86": the edition being installed
  std::string email;        // empty in this setup
  std::string machineId;    // GetMachineId()
  std::string domain;       // the product's web domain
  std::string cacheFolder;  // put in front of the cache file name as it is
  int32_t productKind = 0;  // related-product family (ProductKindFromId)
  bool writeCache = false;  // write the cache file after an update
};

// Record of UploadOptionTryData (not used by this setup).
struct OptionTryData {
  int32_t pid = 0;
  std::string productName;
};

// printf-style line function, e.g. WriteLog.
using WebStatsLogCallback = void (*)(const char* format, ...);

// The slot order of the operations is part of the interface: keep it.
class IWebStatsManager {
 public:
  virtual ~IWebStatsManager() = default;

  // Always true.
  virtual bool Init() = 0;  // 0
  // Null silences the client.
  virtual void SetLogCallback(WebStatsLogCallback callback) = 0;  // 1
  // Not used by this setup.
  virtual void SetEmail(const std::string& email) = 0;  // 2
  // Starts a query on a worker thread of its own.
  virtual void Start() = 0;  // 3
  // The current result text (JSON): the last accepted answer, the cached one
  // or empty.
  virtual std::string GetResult() = 0;  // 4
  // Not used by this setup; false.
  virtual bool UploadOptionTryData(const OptionTryData& data) = 0;  // 5
  // Interrupts and lets go of every worker without waiting. Always true.
  virtual bool Stop() = 0;  // 6
  // True when no query was started or the last one has ended (waits at most
  // one millisecond for it).
  virtual bool IsFinished() = 0;  // 7
  // "user_info" -> "token_id" of the result text, when it is a string; else
  // empty.
  virtual std::string GetToken() = 0;  // 8
  // Always 0; nothing is read.
  virtual int32_t GetTokenFromCookies(const std::string& folder, int32_t flag) = 0;  // 9
};

// Makes a client from a copy of `config`; it loads the cache file (when
// there is one) into its result text. True when a client was made.
bool CreateWebStatsManager(const WebStatsConfig& config,
                           std::shared_ptr<IWebStatsManager>& manager);

// The cache file's name, put behind WebStatsConfig::cacheFolder.
constexpr char kWebStatsCacheFileName[] = "65518339-F04A-4B70-839E-FD168961FDV1";

// Scheme and host (optionally a port) of the user-information service: the
// build's setting unless a test set another one.
std::string UserInfoServiceBaseUrl();
// Tests only: send the queries to `baseUrl` (e.g. a loopback stand-in); an
// empty text goes back to the build's setting.
void SetUserInfoServiceBaseUrlForTesting(const std::string& baseUrl);
