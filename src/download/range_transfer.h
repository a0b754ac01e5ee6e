// One range's HTTP transfer: a GET of bytes first..last from a mirror
// (without a Range header when the range cannot be asked for that way), the
// answer checked against the request before any byte of it goes on, and the
// low-speed limit kept to the second. The bytes go to a sink with the file
// offset they belong at; the sink decides what it takes.
//
// A transfer runs on the thread that calls Perform, which returns when the
// transfer has ended; the sink is called on that thread. The engine makes
// its transfers through a RangeTransferFactory, so a test can hand it
// transfers of its own (answers from memory, failures at will) instead of
// network ones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "system/proxy_settings.h"

// Range transfers: one that moves less than 1 byte/s for 5 s ends, and none
// runs longer than the overall limit.
constexpr long kRangeLowSpeedLimit = 1;
constexpr long kRangeLowSpeedTime = 5;
constexpr long kRangeTimeoutSeconds = 20000;

// What a range transfer asks for.
struct RangeRequest {
  int32_t id = 0;  // the range's id, handed back to the sink
  std::string url;
  int64_t first = 0;
  int64_t last = 0;
  // Send a Range header; without one the answer is the file from its first
  // byte.
  bool ranged = true;
  ProxySettings proxy;
};

// Where a transfer's bytes go.
class IRangeSink {
 public:
  virtual ~IRangeSink() = default;
  // `bytes` bytes of range `id` that belong at file offset `offset`. Answers
  // how many it took; fewer than `bytes` ends the transfer.
  virtual size_t OnRangeBytes(int32_t id, int64_t offset, const char* data, size_t bytes) = 0;
  // The answer is not the range asked for (`fault` says why, for the log
  // and the mirror's record): none of its bytes are handed on, and the
  // transfer ends.
  virtual void OnRangeFault(int32_t id, const std::string& fault) = 0;
  // Polled while the transfer runs: true ends it.
  virtual bool ShouldAbortRange(int32_t id) = 0;
};

class IRangeTransfer {
 public:
  virtual ~IRangeTransfer() = default;
  // Runs the transfer to its end: 0 when the answer ended cleanly, else a
  // libcurl result (28 when the low-speed limit ended it, 42 when the sink
  // aborted it, 23 when the sink took fewer bytes than it was given).
  virtual int Perform() = 0;
};

// Makes the transfer for `request`; null when none could be made. `sink`
// outlives the transfer.
using RangeTransferFactory =
    std::function<std::unique_ptr<IRangeTransfer>(const RangeRequest& request, IRangeSink& sink)>;

// The network transfer, on libcurl's easy interface.
std::unique_ptr<IRangeTransfer> CreateCurlRangeTransfer(const RangeRequest& request,
                                                        IRangeSink& sink);
