// The answer a stand-in service gives once it has stored a request: the
// configured failures first, then a hang or the configured answer.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "request_handler.h"
#include "service_options.h"

class ServiceAnswer {
 public:
  explicit ServiceAnswer(const ServiceOptions& options) : options_(options) {}

  // Answers `body` (application/json) with the configured status, unless
  // this request is one of the first failures or the service hangs.
  void Send(const std::string& body, ResponseWriter& response) {
    if (requests_.fetch_add(1) < options_.failFirst) {
      response.SendText(500, "text/plain", "500 Internal Server Error\n", false);
    } else if (options_.hang) {
      response.Silence();
    } else {
      response.SendText(options_.status, "application/json", body, false);
    }
  }

 private:
  const ServiceOptions options_;
  std::atomic<uint64_t> requests_{0};
};
