// DownloaderCurl: verification of the finished file against the descriptor's
// digests and the re-fetch of bad blocks.
#include <algorithm>
#include <memory>

#include "app/install_log.h"
#include "download/downloader_curl.h"
#include "download/error_codes.h"
#include "download/file_digest.h"
#include "download/mirror_url.h"
#include "system/file_io.h"
#include "system/text_convert.h"
#include "system/tick_count.h"

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// Length of an open file; its position is left at the start.
uint64_t FileLength(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return 0;
  const long length = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

}  // namespace

void DownloaderCurl::CheckFinish(int32_t rangeId) {
  WriteLog("Download_CheckFinish.\n");
  AutoMutex hold(m_lock);
  auto found = m_ranges.find(rangeId);
  if (found != m_ranges.end()) {
    SendEvent(kEventRangeEnded, rangeId, reinterpret_cast<intptr_t>(&found->second));
  }
  for (const auto& entry : m_ranges) {
    if (entry.second.transfer != nullptr) {
      WriteLog("Download_CheckFinish : continue. now wait (%d).\n", entry.first);
      return;
    }
  }
  if (!m_downloading) return;
  const int32_t verified = CheckHash(true);
  if (verified == 1) {
    WriteLog("Download_CheckFinish : Finish download.\n");
    CloseFile();
    FinishRun(true, static_cast<int32_t>(static_cast<uint32_t>(m_bytesWritten)),
              static_cast<int32_t>(static_cast<uint32_t>(m_fileSize)));
    return;
  }
  // Not verified and nothing left running: no repair could be scheduled
  // (wrong length, no mirror left, too many passes), or the file cannot be
  // read back. Nothing would end the run otherwise.
  // A failed range is the dispatcher's to continue or to give up on (with
  // its own error and the range's transfer error).
  bool repairing = false;
  bool failedRangePending = false;
  for (const auto& entry : m_ranges) {
    repairing = repairing || entry.second.transfer != nullptr;
    failedRangePending = failedRangePending || entry.second.status == E_Status_Fail;
  }
  if (verified == kE_FAIL || (!repairing && !failedRangePending)) {
    WriteLog("Download_CheckFinish : verification failed.\n");
    FailRun(static_cast<int32_t>(DownloadError::CheckHashError),
            static_cast<int32_t>(static_cast<uint32_t>(m_bytesWritten)),
            static_cast<int32_t>(static_cast<uint32_t>(m_fileSize)));
  }
}

int32_t DownloaderCurl::CheckHash(bool repair) {
  AutoMutex hold(m_lock);
  const std::string& target = m_item.targetPath;
  if (!FileExists(AnsiToWide(target))) return 0;
  if (m_file != nullptr) std::fflush(m_file);
  std::unique_ptr<FILE, FileCloser> file(std::fopen(target.c_str(), "rb"));
  if (!file) return kE_FAIL;
  // The digests taken while the ranges wrote hold only for a file of the
  // expected length (nothing else wrote to it).
  const bool streamed = m_streamed.Enabled() && FileLength(file.get()) == m_fileSize;
  if (streamed && m_streamed.AllGood()) return 1;
  // Without them the whole digest decides first. With them the blocks
  // decide, as they do whenever the whole digest differs: reading back the
  // few blocks two ranges shared costs far less than reading the file.
  if (!streamed) {
    std::string whole;
    if (!FileDigestText(file.get(), whole)) return kE_FAIL;
    if (whole == m_item.wholeDigest) return 1;
  }

  std::vector<bool> good;
  if (streamed) {
    // Only the blocks the streamed digests cannot vouch for are read back.
    std::vector<char> buffer;
    for (size_t k = 0; k < m_streamed.BlockCount(); ++k) {
      const StreamedBlockDigests::Result result = m_streamed.BlockResult(k);
      if (result != StreamedBlockDigests::Result::kUnknown) {
        good.push_back(result == StreamedBlockDigests::Result::kGood);
        continue;
      }
      const uint64_t offset = k * kDigestBlockSize;
      const uint64_t length = std::min<uint64_t>(kDigestBlockSize, m_fileSize - offset);
      std::string text;
      if (!RangeDigestText(file.get(), offset, length, buffer, text)) return kE_FAIL;
      good.push_back(text == m_item.blockDigests[k]);
    }
    file.reset();
  } else {
    std::vector<std::string> blocks;
    if (!BlockMd5List(file.get(), kDigestBlockSize, blocks)) return kE_FAIL;
    file.reset();
    if (blocks.size() != m_item.blockDigests.size()) return 0;
    for (size_t k = 0; k < blocks.size(); ++k) good.push_back(blocks[k] == m_item.blockDigests[k]);
  }

  const bool mayRepair = repair && m_repairPasses < kMaxRepairPasses;
  bool anyBad = false;
  for (size_t k = 0; k < good.size(); ++k) {
    if (good[k]) continue;
    anyBad = true;
    if (!mayRepair) continue;
    const int64_t first = static_cast<int64_t>(k * kDigestBlockSize);
    const int64_t last = k + 1 == good.size() ? static_cast<int64_t>(m_fileSize) - 1
                                              : first + static_cast<int64_t>(kDigestBlockSize) - 1;
    RepairData(first, last);
    m_repairRequested = true;
  }
  if (anyBad && mayRepair) ++m_repairPasses;
  return anyBad ? 0 : 1;
}

HResult DownloaderCurl::RepairData(int64_t first, int64_t last) {
  AutoMutex hold(m_lock);
  const RangeItem* covering = nullptr;
  for (const auto& entry : m_ranges) {
    if (entry.second.start <= first && entry.second.end >= last) {
      covering = &entry.second;
      break;
    }
  }
  std::string url;
  if (!GetBestURL(covering != nullptr ? &covering->url : nullptr, url)) {
    if (m_fallback.enabled) {
      url = m_fallback.url;
      m_usingFallback = true;
      m_fallbackRecords.push_back(FallbackUseRecord{
          covering != nullptr ? GetHostFromUrl(covering->url) : std::string(), kFallbackForRepair});
    } else {
      WriteLog("Download_RepairData : GetBestURL error, start(%d), end(%d).\n",
               static_cast<int>(first), static_cast<int>(last));
      m_repairLink.clear();
      return kE_INVALIDARG;
    }
  }
  m_repairLink = url;
  RangeItem range;
  range.id = static_cast<int32_t>(m_ranges.size());
  range.url = url;
  range.start = range.pos = first;
  range.end = last;
  range.lastDataTick = range.createTick = GetTickCount32();
  m_ranges[range.id] = range;
  WriteLog("Download_RepairData : GetBestURL Info, start(%d), end(%d), ID(%d).\n",
           static_cast<int>(first), static_cast<int>(last), range.id);
  return BeginDownloadItem(m_ranges[range.id]);
}
