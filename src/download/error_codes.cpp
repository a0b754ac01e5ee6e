/*
 * Turns download error codes into their names through a table indexed by code.
 */
#include "download/error_codes.h"

#include <iterator>

namespace {

// Indexed by code.
const char* const kNames[] = {
    "NoError",
    "NoNeedDownload",
    "NeedUpdateDownload",
    "ConfigDownloadError",
    "ConfigLoadError",
    "ConfigLoadVersionError",
    "ConfigLoadFileSizeError",
    "ConfigLoadUrlSizeError",
    "ConfigLoadUrlError",
    "ConfigLoadHashSizeError",
    "ConfigLoadHashError",
    "DownloadCheckUrlError",
    "DownloadMallocError",
    "DownloadUrlCountError",
    "DownloadExeError",
    "DispatchSuccessError",
    "DispatchFailError",
    "DispatchTimeoutError",
    "RepairSuccessError",
    "RepairFailError",
    "RepairTimeoutError",
    "CheckHashError",
};
// Stops the build when a code is added or removed without its name, which keeps each index equal
// to its code while the codes run from 0 without gaps.
static_assert(std::size(kNames) == static_cast<size_t>(DownloadError::CheckHashError) + 1,
              "one name per error code");

}  // namespace

std::string DownloadErrorName(int32_t code) {
  // Negative and too-large codes both fall back to std::to_string: 22 gives "22".
  if (code >= 0 && static_cast<size_t>(code) < std::size(kNames)) return kNames[code];
  return std::to_string(code);
}
