#include "download/range_transfer.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstdio>

#include "download/range_answer.h"
#include "system/curl_handle.h"
#include "system/curl_tls.h"

namespace {

constexpr char kRangeUserAgent[] = "Downloader";

class CurlRangeTransfer : public IRangeTransfer {
 public:
  CurlRangeTransfer(const RangeRequest& request, IRangeSink& sink)
      : request_(request), sink_(sink), handle_(curl_easy_init()) {}

  // False when the handle could not be made or took an option wrongly.
  bool Prepare() {
    if (!handle_) return false;
    CURL* curl = handle_.get();
    options_.url = request_.url;
    options_.userAgent = kRangeUserAgent;
    options_.timeoutSeconds = kRangeTimeoutSeconds;
    options_.followRedirects = true;
    options_.proxy = &request_.proxy;
    ApplyTransferOptions(curl, options_);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlRangeTransfer::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlRangeTransfer::Header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlRangeTransfer::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kRangeLowSpeedLimit);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kRangeLowSpeedTime);
    // An error page is never file data.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (request_.ranged) {
      char text[64];
      std::snprintf(text, sizeof text, "%lld-%lld", static_cast<long long>(request_.first),
                    static_cast<long long>(request_.last));
      curl_easy_setopt(curl, CURLOPT_RANGE, text);
    }
    return true;
  }

  int Perform() override {
    CURLcode result = PerformTransfer(handle_.get(), options_);
    // Reported as libcurl reports its own low-speed limit.
    if (result == CURLE_ABORTED_BY_CALLBACK && lowSpeedTimedOut_) result = CURLE_OPERATION_TIMEDOUT;
    handle_.reset();
    return result;
  }

 private:
  static size_t Write(char* data, size_t size, size_t count, void* context) {
    return static_cast<CurlRangeTransfer*>(context)->OnData(data, size * count);
  }

  // Keeps the Content-Range of the current answer; a status line starts a
  // new answer (after a redirect).
  static size_t Header(char* data, size_t size, size_t count, void* context) {
    auto* self = static_cast<CurlRangeTransfer*>(context);
    const size_t bytes = size * count;
    const std::string line(data, bytes);
    if (line.compare(0, 5, "HTTP/") == 0) {
      self->hasContentRange_ = false;
      self->contentRange_.clear();
      return bytes;
    }
    static const char kName[] = "content-range:";
    const size_t nameLength = sizeof kName - 1;
    if (line.size() < nameLength) return bytes;
    for (size_t i = 0; i < nameLength; ++i) {
      if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return bytes;
    }
    std::string value = line.substr(nameLength);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    self->hasContentRange_ = true;
    self->contentRange_ = value;
    return bytes;
  }

  static int Progress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* self = static_cast<CurlRangeTransfer*>(context);
    if (self->sink_.ShouldAbortRange(self->request_.id)) return 1;
    return self->LowSpeedTimeOut(received) ? 1 : 0;
  }

  size_t OnData(const char* data, size_t bytes) {
    if (!answerChecked_) {
      answerChecked_ = true;
      if (request_.ranged) {
        // Only the range asked for goes on: the whole file (Range ignored)
        // or another range ends the transfer before its first byte.
        long status = 0;
        curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
        const std::string fault = RangeAnswerFault(
            status, hasContentRange_ ? &contentRange_ : nullptr, request_.first, request_.last);
        if (!fault.empty()) {
          sink_.OnRangeFault(request_.id, fault);
          return 0;
        }
        streamOffset_ = request_.first;
      } else {
        streamOffset_ = 0;
      }
    }
    const size_t taken = sink_.OnRangeBytes(request_.id, streamOffset_, data, bytes);
    streamOffset_ += static_cast<int64_t>(taken);
    return taken;
  }

  // The low-speed limit, kept here to the second: libcurl averages the speed
  // over a window of several seconds before its own limit starts to count,
  // which stretches a 5-second limit to about 10. Armed once the request is
  // sent; the clock restarts whenever enough bytes arrive.
  bool LowSpeedTimeOut(curl_off_t received) {
    const auto now = std::chrono::steady_clock::now();
    if (!lowSpeedArmed_) {
      curl_off_t sentAt = 0;
      curl_easy_getinfo(handle_.get(), CURLINFO_PRETRANSFER_TIME_T, &sentAt);
      if (sentAt <= 0) return false;
      lowSpeedArmed_ = true;
      lastReceived_ = received;
      lastMove_ = now;
      return false;
    }
    const auto window = std::chrono::seconds(kRangeLowSpeedTime);
    const curl_off_t needed = static_cast<curl_off_t>(kRangeLowSpeedLimit * kRangeLowSpeedTime);
    if (received - lastReceived_ >= needed) {
      lastReceived_ = received;
      lastMove_ = now;
      return false;
    }
    if (now - lastMove_ < window) return false;
    lowSpeedTimedOut_ = true;
    return true;
  }

  const RangeRequest request_;
  TransferOptions options_;
  IRangeSink& sink_;
  CurlEasy handle_;
  // The Content-Range header of the answer being received (the last answer
  // after redirects), and whether the answer was checked against the
  // request.
  bool hasContentRange_ = false;
  std::string contentRange_;
  bool answerChecked_ = false;
  // File offset of the next byte the server sends.
  int64_t streamOffset_ = 0;
  bool lowSpeedArmed_ = false;
  curl_off_t lastReceived_ = 0;
  std::chrono::steady_clock::time_point lastMove_;
  bool lowSpeedTimedOut_ = false;
};

}  // namespace

std::unique_ptr<IRangeTransfer> CreateCurlRangeTransfer(const RangeRequest& request,
                                                        IRangeSink& sink) {
  EnsureCurlGlobalInit();
  auto transfer = std::make_unique<CurlRangeTransfer>(request, sink);
  if (!transfer->Prepare()) return nullptr;
  return transfer;
}
