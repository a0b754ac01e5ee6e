// Error codes of the download engine, as GetErrorCode answers them, and
// their names. Codes 0 to 21 are fixed: they are reported in the statistics.
#pragma once
#include <cstdint>
#include <string>

enum class DownloadError : int32_t {
  NoError = 0,
  NoNeedDownload = 1,
  NeedUpdateDownload = 2,
  ConfigDownloadError = 3,
  ConfigLoadError = 4,
  ConfigLoadVersionError = 5,
  ConfigLoadFileSizeError = 6,
  ConfigLoadUrlSizeError = 7,
  ConfigLoadUrlError = 8,
  ConfigLoadHashSizeError = 9,
  ConfigLoadHashError = 10,
  DownloadCheckUrlError = 11,
  DownloadMallocError = 12,
  DownloadUrlCountError = 13,
  DownloadExeError = 14,
  DispatchSuccessError = 15,
  DispatchFailError = 16,
  DispatchTimeoutError = 17,
  RepairSuccessError = 18,
  RepairFailError = 19,
  RepairTimeoutError = 20,
  CheckHashError = 21,
};

// The name of `code` ("NoError", "ConfigLoadUrlError", ...), or its decimal
// number for a value outside 0..21.
std::string DownloadErrorName(int32_t code);
inline std::string DownloadErrorName(DownloadError code) {
  return DownloadErrorName(static_cast<int32_t>(code));
}
