// orvane-mirror: a development server that serves one file like a download
// mirror on a loopback address, with fault injection, and stands in for the
// statistics and user-information services. See --help.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "mirror_file_handler.h"
#include "mirror_options.h"
#include "mirror_server.h"
#include "request_log.h"
#include "stats_service_handler.h"
#include "text_page_handler.h"
#include "tls_context.h"
#include "user_info_service_handler.h"

namespace {

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Fail(const std::string& error) {
  std::fprintf(stderr, "orvane-mirror: %s\n", error.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  MirrorOptions options;
  std::string error;
  if (!ParseMirrorOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "orvane-mirror: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(MirrorUsageText(), stdout);
    return 0;
  }

  // The stop signals are blocked in every thread (threads inherit the mask)
  // and taken by the main thread with sigwait, so no handler runs amid the
  // server's work. Writes to a client that left must not kill the process.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  RequestLog log;
  if (!options.logPath.empty() && !log.Open(options.logPath, error)) return Fail(error);

  std::unique_ptr<MirrorFileHandler> file;
  if (!options.file.empty()) {
    const std::string urlPath =
        options.urlPath.empty() ? "/download/" + FileName(options.file) : options.urlPath;
    file = std::make_unique<MirrorFileHandler>(urlPath, options.faults);
    if (!file->Open(options.file, error)) return Fail(error);
  }
  std::unique_ptr<StatsServiceHandler> stats;
  if (options.stats.enabled) {
    stats = std::make_unique<StatsServiceHandler>(options.stats);
    if (!stats->Prepare(error)) return Fail(error);
  }
  std::unique_ptr<UserInfoServiceHandler> userInfo;
  if (options.userInfo.enabled) {
    userInfo = std::make_unique<UserInfoServiceHandler>(options.userInfo);
    if (!userInfo->Prepare(error)) return Fail(error);
  }

  TlsContext tls;
  const bool https = !options.tlsCert.empty();
  if (https && !tls.Load(options.tlsCert, options.tlsKey, error)) return Fail(error);

  ServerSettings settings;
  settings.bind = options.bind;
  settings.port = options.port;
  settings.delayMs = options.delayMs;
  settings.throttle = options.throttle;
  settings.bandwidth = options.bandwidth;
  settings.neverAnswer = options.neverAnswer;
  settings.tls = https ? &tls : nullptr;
  settings.dropTls = options.dropTls;
  MirrorServer server(settings, log);
  if (file) {
    server.AddHandler(std::move(file));
    if (options.flagPage) {
      server.AddHandler(
          std::make_unique<TextPageHandler>("/flag.php", options.flagBody, "text/html"));
    }
  }
  if (stats) server.AddHandler(std::move(stats));
  if (userInfo) server.AddHandler(std::move(userInfo));
  if (!server.Listen(error)) return Fail(error);

  std::printf("listening on %s://%s:%u\n", https ? "https" : "http", options.bind.c_str(),
              static_cast<unsigned>(server.Port()));
  std::fflush(stdout);

  std::thread runner([&server] { server.Run(); });
  int signalNumber = 0;
  sigwait(&stopSignals, &signalNumber);
  server.Stop();
  runner.join();
  return 0;
}
