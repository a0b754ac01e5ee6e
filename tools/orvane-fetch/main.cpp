// orvane-fetch: runs the download engine on a descriptor and reports how it
// went. The release engineer's mirror check and the benchmarks' driver.
//
//   orvane-fetch [options] DESCRIPTOR TARGET
//
// DESCRIPTOR is a descriptor file, or an http:// or https:// URL that is
// fetched first (into TARGET.cfg, up to three attempts; exit code
// ConfigDownloadError when none brings it). Exit code 0 when the target is complete and verified,
// else the engine's error code (1 when the engine failed without one).
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "descriptor_fetch.h"
#include "download/downloader_curl.h"
#include "download/error_codes.h"
#include "system/curl_tls.h"
#include "system/file_io.h"
#include "system/install_log.h"
#include "system/proxy_run.h"
#include "system/text_convert.h"

namespace {

const char kUsage[] =
    R"(Usage: orvane-fetch [options] DESCRIPTOR TARGET

Downloads the file a download descriptor describes from its mirrors into
TARGET, the way the setup does: mirror survey, ranges on several mirrors,
block verification and repair. DESCRIPTOR is a file or an http(s) URL.

Options:
  --timeout SECONDS  give up (Stop) after this long; default 3600
  --log PATH         write the engine's log lines to PATH
  --ca-file PEM      trust the CA certificates in PEM for https mirrors instead
                     of the system's roots (a private or test CA); the peer and
                     its host name are verified either way
  --proxy URL        every request through this proxy ("host:port" is an HTTP
                     proxy; "" for none), in place of the environment's;
                     the hosts no_proxy names still go direct
  --plain            plain progress lines even on a terminal
  --help             print this text

Without --proxy, the proxy comes from the environment as curl takes it:
http_proxy, https_proxy (or HTTPS_PROXY), all_proxy (or ALL_PROXY), and
no_proxy (or NO_PROXY) for the hosts reached without one. A proxy that does
not answer is tried once, then the requests go direct.

Shows a progress bar on a terminal and a progress line a second otherwise;
at the end a report per mirror. Exit code: 0 on success, else the engine's
error code (1 when it failed without one, 124 after the time-out).
)";

// proxyGiven separates an explicit --proxy "", which means no proxy, from no --proxy at all, which
// leaves the environment's proxy in force.
struct Options {
  std::string descriptor;
  std::string target;
  std::string logPath;
  std::string caFile;
  bool proxyGiven = false;
  std::string proxy;
  long timeoutSeconds = 3600;
  bool plain = false;
  bool help = false;
};

// Walks argv once. A flag that takes a value consumes the next word whatever it is, so "--log
// --plain" logs to a file named --plain. Any other word starting with "--" is an error, and
// everything else is positional. --help anywhere returns true before the count of positionals is
// checked.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help") {
      options.help = true;
    } else if (word == "--plain") {
      options.plain = true;
    } else if (word == "--timeout" || word == "--log" || word == "--ca-file" || word == "--proxy") {
      if (i + 1 == argc) {
        error = word + " needs a value";
        return false;
      }
      const std::string value = argv[++i];
      if (word == "--log") {
        options.logPath = value;
      } else if (word == "--ca-file") {
        options.caFile = value;
      } else if (word == "--proxy") {
        options.proxyGiven = true;
        options.proxy = value;
      } else {
        char* end = nullptr;
        // strtol's end pointer must reach the end of the string: "90" gives 90, "90s" stops at 's'
        // and is refused, and "" and "0" are refused as well.
        options.timeoutSeconds = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || options.timeoutSeconds <= 0) {
          error = "bad value \"" + value + "\" for --timeout";
          return false;
        }
      }
    } else if (word.rfind("--", 0) == 0) {
      error = "unknown option \"" + word + "\"";
      return false;
    } else {
      positional.push_back(word);
    }
  }
  if (options.help) return true;
  if (positional.size() != 2) {
    error = "expected DESCRIPTOR and TARGET";
    return false;
  }
  options.descriptor = positional[0];
  options.target = positional[1];
  return true;
}

// Waits for the end event of the run.
class EndWaiter {
 public:
  // Every event is answered with 0, and only kEventFailed and kEventFinished mark the end. The
  // lambda holds this, so the waiter must outlive the downloader; main gets that by declaring the
  // waiter first.
  DownloadCallback Callback() {
    return [this](int32_t event, intptr_t, intptr_t) {
      if (event == kEventFailed || event == kEventFinished) {
        std::lock_guard<std::mutex> hold(lock_);
        ended_ = true;
        changed_.notify_all();
      }
      return 0;
    };
  }
  bool WaitFor(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> hold(lock_);
    // Because of the predicate, an end that came before the call returns true at once instead of
    // waiting out the full time.
    return changed_.wait_for(hold, time, [this] { return ended_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool ended_ = false;
};

// Decimal megabytes: 2,500,000 bytes print as "2.5 MB".
std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

// One progress report: a bar redrawn in place on a terminal, a line otherwise.
void ShowProgress(IDownloader& downloader, bool bar, double seconds) {
  ProgressSnapshot snapshot;
  downloader.GetProgress(snapshot);
  // Without a known size there is nothing to scale against, and returning here keeps the divisions
  // by total below from dividing by zero.
  if (snapshot.fileSize == 0) return;
  const double done = static_cast<double>(snapshot.bytesWritten);
  const double total = static_cast<double>(snapshot.fileSize);
  const double percent = 100.0 * done / total;
  // Speed is averaged over the whole run, not the last interval: 50e6 of 200e6 bytes after 10 s
  // gives 25.0%, 5.0 MB/s and 30 s left.
  const double speed = seconds > 0 ? done / seconds : 0;
  const double left = speed > 0 ? (total - done) / speed : 0;
  int running = 0;
  for (const auto& entry : snapshot.ranges) running += entry.second.status == E_Status_Runing;
  if (bar) {
    constexpr int kWidth = 30;
    // At 25% done, 7 of the 30 cells (30*0.25 truncated) are '#' and the rest are spaces.
    const int filled = static_cast<int>(kWidth * done / total);
    std::string drawn(static_cast<size_t>(filled), '#');
    drawn.resize(kWidth, ' ');
    // The carriage return redraws the line in place, and the trailing spaces blank whatever a
    // longer earlier line left behind; no newline is printed.
    std::printf("\r[%s] %5.1f%%  %s/s  %3.0fs left  %d ranges  ", drawn.c_str(), percent,
                Megabytes(speed).c_str(), left, running);
  } else {
    std::printf("progress %.1f%% %llu/%llu bytes %s/s ranges %d\n", percent,
                static_cast<unsigned long long>(snapshot.bytesWritten),
                static_cast<unsigned long long>(snapshot.fileSize), Megabytes(speed).c_str(),
                running);
  }
  // Each report is flushed so that it shows at once, even when stdout is buffered or the line has
  // no newline.
  std::fflush(stdout);
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

void PrintReport(IDownloader& downloader) {
  std::vector<MirrorRecord> all;
  downloader.GetAllUrlInfo(all);
  std::printf("mirrors surveyed:\n");
  // Entries with no URL are skipped but keep their index, so the bracketed numbers follow
  // positions in the engine's list.
  for (size_t i = 0; i < all.size(); ++i) {
    const MirrorRecord& m = all[i];
    if (m.url.empty()) continue;
    std::printf(
        "  [%zu] %s\n      ping %s (%d ms), length %lld of %lld, consistent %s, not full %s\n", i,
        m.url.c_str(), YesNo(m.pingOk), static_cast<int>(m.pingTime),
        static_cast<long long>(m.reportedSize), static_cast<long long>(m.expectedSize),
        YesNo(m.enabled), YesNo(m.notFull));
    if (!m.rangeFault.empty()) std::printf("      ranges not used: %s\n", m.rangeFault.c_str());
  }
  std::vector<MirrorRecord> used;
  downloader.GetUsedUrls(used);
  std::vector<UrlSizeRecord> sizes;
  downloader.GetUrlSizes(sizes);
  std::printf("mirrors used:\n");
  for (const MirrorRecord& m : used) {
    long long kilobytes = 0;
    // Sizes are matched to used mirrors by host. When several records share a host the last one
    // wins, and a host with no record shows 0 KB.
    for (const UrlSizeRecord& size : sizes) {
      if (size.host == m.host) kilobytes = static_cast<long long>(size.kilobytes);
    }
    std::printf("  %s: %lld KB\n", m.host.c_str(), kilobytes);
  }
  std::vector<FallbackUseRecord> records;
  downloader.GetFallbackRecords(records);
  static const char* const kKinds[] = {"repair", "timeOut", "fail", "success_new"};
  std::printf("fallback: used %s, %.0f KB\n", YesNo(downloader.IsUsingFallback()),
              downloader.GetFallbackKB());
  for (const FallbackUseRecord& record : records) {
    // A kind outside 0..3 prints as "?" instead of indexing past kKinds.
    const bool known = record.kind >= 0 && record.kind < 4;
    std::printf("  %s for %s\n", known ? kKinds[record.kind] : "?", record.host.c_str());
  }
  const std::string repair = downloader.GetRepairLink();
  const std::string failed = downloader.GetLastFailLink();
  if (!repair.empty()) std::printf("repair link: %s\n", repair.c_str());
  if (!failed.empty()) {
    std::printf("last failed link: %s (libcurl %d)\n", failed.c_str(),
                static_cast<int>(downloader.GetCurlError()));
  }
  std::printf("result: %s\n", downloader.GetErrorText().c_str());
}

}  // namespace

// Exit codes: 2 for usage, file and start errors; the engine's ConfigDownloadError when a URL
// descriptor cannot be fetched; 124 after the time-out; 0 for a finished target; otherwise the
// engine's code, or 1 when it has none.
int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "orvane-fetch: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!options.logPath.empty()) GetLog().Init(AnsiToWide(options.logPath));
  if (!options.caFile.empty()) {
    std::string pem;
    // The PEM is read only to refuse an unreadable path early; the engine is handed the path, not
    // the contents.
    if (!ReadWholeFile(AnsiToWide(options.caFile), pem)) {
      std::fprintf(stderr, "orvane-fetch: cannot read the CA file %s\n", options.caFile.c_str());
      return 2;
    }
    SetTlsCaFileForTesting(options.caFile);
  }

  if (options.proxyGiven) {
    // As curl: --proxy takes the environment's proxies' place, and the
    // hosts no_proxy names still go direct.
    const char* noProxy = std::getenv("no_proxy");
    // The lower-case no_proxy is taken first, and the upper-case name is used only when it is
    // unset or empty.
    if (noProxy == nullptr || *noProxy == '\0') noProxy = std::getenv("NO_PROXY");
    GetProxyRun().UseProxy(options.proxy, noProxy != nullptr ? noProxy : "");
  }

  EndWaiter waiter;
  DownloaderCurl downloader;
  // The callback is in place before the start, so an end event raised early in the run cannot be
  // missed.
  downloader.SetCallback(waiter.Callback());
  const bool isUrl =
      options.descriptor.rfind("http://", 0) == 0 || options.descriptor.rfind("https://", 0) == 0;
  std::string text;
  if (isUrl) {
    // The fetched descriptor stays on disk beside the target as TARGET.cfg.
    const int fetched = FetchDescriptor(options.descriptor, options.target + ".cfg", text);
    if (fetched != CURLE_OK) {
      std::printf("failed: no descriptor from %s (curl error %d)\n", options.descriptor.c_str(),
                  fetched);
      return static_cast<int>(DownloadError::ConfigDownloadError);
    }
  } else if (!ReadWholeFile(AnsiToWide(options.descriptor), text)) {
    std::fprintf(stderr, "orvane-fetch: cannot read %s\n", options.descriptor.c_str());
    return 2;
  }
  const HResult started = downloader.StartFromText(text.c_str(), text.size(), options.target);
  if (started != kS_OK) {
    std::fprintf(stderr, "orvane-fetch: the download did not start (0x%08X)\n",
                 static_cast<unsigned>(started));
    return 2;
  }

  // The bar needs a terminal to redraw on; with --plain, or when output is redirected, each report
  // is one line.
  const bool bar = !options.plain && isatty(STDOUT_FILENO);
  const auto begun = std::chrono::steady_clock::now();
  const auto deadline = begun + std::chrono::seconds(options.timeoutSeconds);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    // The wait also sets the progress period, 200 ms for the bar and one second for lines, and it
    // returns early when the run ends.
    ended = waiter.WaitFor(std::chrono::milliseconds(bar ? 200 : 1000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    // No progress is shown after the end, so the last thing printed is the result rather than a
    // stale percentage.
    if (!ended) ShowProgress(downloader, bar, seconds);
  }
  if (bar) std::printf("\n");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  // An end event alone is not enough: an ended run counts as finished only when the engine's state
  // says so.
  const bool finished = ended && downloader.GetState() == kStateFinished;
  std::printf("%s after %.2f s\n", finished ? "finished" : ended ? "failed" : "timed out", seconds);
  // The report is printed for every outcome, including a time-out, and before Stop is called.
  PrintReport(downloader);
  downloader.Stop();
  // 124 marks a run that reached the deadline without an end event.
  if (!ended) return 124;
  if (finished) return 0;
  const int32_t code = downloader.GetErrorCode();
  return code != 0 ? code : 1;
}
