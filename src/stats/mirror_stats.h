// The mirrors of one download as the statistics report them: what the
// survey found of every mirror, how much each used mirror delivered and why
// ranges left it for the fallback mirror, as JSON objects and as one text.
// The setup fills them from the download engine's records
// (setup/download_stats.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "stats/json_doc.h"

// One mirror in the statistics. A new one has empty texts, false flags and
// zero numbers.
struct MirrorStat {
  std::string url;
  bool sizeConsistent = false;  // reachable and reported exactly the expected length
  int32_t pingTime = 0;         // milliseconds
  std::string host;
  bool notFull = false;  // its capacity page allowed its use
  bool pingOk = false;
  int64_t expectedSize = 0;  // bytes
  int64_t reportedSize = 0;  // bytes; -1 when the length query failed
  int64_t downloadKB = 0;    // kilobytes fetched from it
  std::string switchReason;  // e.g. "timeOut,fail,"; empty when no range left it
};

// What the installation worker hands to the statistics record when the
// download has ended.
struct DownloadOutcome {
  std::vector<MirrorStat> allUrlInfo;
  std::vector<MirrorStat> usedUrlInfo;
  double fallbackKB = 0;
  bool downloadOk = false;
  int32_t downloadErrorCode = 0;
  std::string downloadErrorText;
  int32_t curlError = 0;
  std::string lastFailLink;
  std::string repairLink;
  bool fallbackRepair = false;
  bool fallbackFail = false;
  bool fallbackTimeout = false;
  bool fallbackSuccess = false;
};

// The array of per-mirror objects ("invalid", "domain", "ping_time", "ping",
// "is_full", "cfg_file_size_kb", "web_file_size_kb", and for used mirrors
// "download_file_size_kb", "switch_amazon", "switch_amazon_reason").
JsonDoc MirrorStatsArray(const std::vector<MirrorStat>& mirrors, bool used);

// One "(domain-...,invalid-...,...)" text per mirror, concatenated. The
// used mirrors' texts lack the comma before "switch_amazon", and their
// "is_full" is the negated flag: the service parses the text as it is.
std::string MirrorStatsText(const std::vector<MirrorStat>& mirrors, bool used);
