// The mirrored file at its URL path: HEAD answers its length, GET its bytes
// whole or by range, both shaped by the configured faults.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "mirror_options.h"
#include "request_handler.h"

class MirrorFileHandler : public IRequestHandler {
 public:
  MirrorFileHandler(std::string urlPath, FileFaults faults);
  ~MirrorFileHandler() override;
  MirrorFileHandler(const MirrorFileHandler&) = delete;
  MirrorFileHandler& operator=(const MirrorFileHandler&) = delete;

  // Opens the file and takes its size; false with a reason when it cannot be read.
  bool Open(const std::string& file, std::string& error);
  uint64_t Size() const { return size_; }

  bool Accepts(const HttpRequest& request) const override { return request.path == urlPath_; }
  void Handle(const HttpRequest& request, ResponseWriter& response) override;

 private:
  // Sends `count` file bytes from `first`, applying the body faults.
  void SendBytes(uint64_t first, uint64_t count, const FileFaults& faults,
                 ResponseWriter& response) const;

  const std::string urlPath_;
  const FileFaults faults_;
  int fd_ = -1;
  uint64_t size_ = 0;
  std::atomic<uint64_t> gets_{0};  // GET requests of the file so far
};
