// Where the stand-in services keep what they received: one numbered folder
// per request (0001, 0002, ... in arrival order) below a chosen folder. Each
// record is written under a temporary name and renamed when complete, so a
// reader never sees half a record.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "http_request.h"

class RecordFolder {
 public:
  using Files = std::vector<std::pair<std::string, std::string>>;  // name, bytes

  explicit RecordFolder(std::string folder) : folder_(std::move(folder)) {}

  // Creates the folder when missing; false with a reason when it cannot be used.
  bool Prepare(std::string& error);

  // Stores `files` (names chosen by the caller, plain file names) as the next
  // record; answers its number, 0 when it could not be written.
  uint64_t Store(const Files& files);

  // The request line and headers as received, one per line, as a record's "head".
  static std::string HeadText(const HttpRequest& request);

  // `wanted` when it is a plain file name of letters, digits, '_', '-' and
  // '.' (not starting with '.') that `taken` does not hold; else `fallback`,
  // with '_' appended until `taken` does not hold it.
  static std::string SafeFileName(const std::string& wanted, const std::string& fallback,
                                  const Files& taken);

 private:
  const std::string folder_;
  std::atomic<uint64_t> next_{0};
};
