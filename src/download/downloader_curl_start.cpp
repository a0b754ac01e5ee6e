// DownloaderCurl's starts: the descriptor (from a text, a file or a URL),
// the target an earlier run left, the mirror survey and the target made
// ready for the ranges.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#include "download/descriptor.h"
#include "download/downloader_curl.h"
#include "download/error_codes.h"
#include "download/fetch_plan.h"
#include "download/file_digest.h"
#include "download/mirror_url.h"
#include "system/curl_handle.h"
#include "system/curl_tls.h"
#include "system/file_io.h"
#include "system/install_log.h"
#include "system/md5.h"
#include "system/text_convert.h"
#include "system/tick_count.h"

std::wstring IDownloader::NarrowTargetToWide(const std::string& target) {
  return AnsiToWide(target);
}

HResult DownloaderCurl::StartFromText(const char* text, size_t length, const std::wstring& target) {
  PrepareStart();
  ResetState();
  {
    AutoMutex hold(m_lock);
    m_targetPath = target;
  }
  // The text is copied: the caller's buffer need not outlive the call.
  std::string copy;
  bool hasText = text != nullptr;
  if (hasText) copy.assign(text, strnlen(text, length));
  m_downloading = true;
  m_threads.StartDescriptor([this, hasText, copy = std::move(copy)]() mutable {
    DescriptorThread(hasText ? std::move(copy) : std::string(1, '\0'));
  });
  return kS_OK;
}

void DownloaderCurl::DescriptorThread(std::string text) {
  // A single NUL stands for a null text.
  const bool isNull = text.size() == 1 && text[0] == '\0';
  const HResult result = ReadDescriptorText(isNull ? nullptr : text.c_str(), text.size());
  if (result == kS_OK) {
    WriteLog("Download_Thread_Download_Cfg : succeed.\n");
  } else {
    WriteLog("Download_Thread_Download_Cfg : failed.\n");
    WriteLog("Download_Thread_Download_Cfg : error.\n");
  }
}

HResult DownloaderCurl::LoadDescriptorText(const char* text, size_t length) {
  ResetState();
  m_downloading = true;
  return ReadDescriptorText(text, length);
}

HResult DownloaderCurl::ReadDescriptorText(const char* text, size_t length) {
  HResult result = kE_FAIL;
  if (text != nullptr) {
    std::shared_ptr<IXMLParse> xml;
    if (CreateXMLParse(xml) != kS_OK || !xml || !xml->LoadXmlText(text, length)) {
      m_errorCode = static_cast<int32_t>(DownloadError::ConfigLoadError);
      result = kE_INVALIDARG;
    } else {
      std::wstring target;
      {
        AutoMutex hold(m_lock);
        target = m_targetPath;
      }
      result = LoadConfig(xml, target);
    }
  }
  if (result < 0) FinishRun(false, 0, 0);
  return result;
}

HResult DownloaderCurl::LoadConfig(const std::shared_ptr<IXMLParse>& xml,
                                   const std::wstring& target) {
  if (!xml) {
    m_errorCode = static_cast<int32_t>(DownloadError::ConfigLoadError);
    return kE_INVALIDARG;
  }
  DownloadItem item;
  item.targetPath = WideToAnsi(target);  // the log's text of it
  {
    AutoMutex hold(m_lock);
    m_targetPath = target;
  }
  const DownloadError read = LoadDescriptor(*xml, item);
  if (read != DownloadError::NoError) {
    m_errorCode = static_cast<int32_t>(read);
    if (read == DownloadError::ConfigLoadVersionError ||
        read == DownloadError::NeedUpdateDownload) {
      m_state = kStateVersionRejected;
    }
    return kE_ABORT;
  }

  // A file there from an earlier run is held from here on and read back
  // once, block by block, against the descriptor's digests: complete, it is
  // not fetched again; of the right length, its verified blocks and the
  // written bytes of the others are kept and only the rest fetched
  // (kept_target.h). A missing one is made only once the ranges start.
  std::string openError;
  std::unique_ptr<HeldFile> held = HeldFile::OpenForWriting(target, openError, false);
  KeptTarget kept;
  bool present = false;
  if (held && held->Size() == item.FileSize()) {
    if (BlockDigestsFit(item.FileSize(), kDigestBlockSize, item.blockDigests)) {
      // The block digests decide, as they do for the finished download.
      if (!ReadKeptTarget(*held, kDigestBlockSize, item.blockDigests, kept)) kept = KeptTarget();
      present = !kept.verified.empty() && kept.toFetch.empty();
    } else {
      std::string whole;
      present = SourceDigestText(*held, whole) && whole == item.wholeDigest;
    }
  }
  {
    AutoMutex hold(m_lock);
    if (m_cancel) return kE_ABORT;
    m_file.Adopt(std::move(held));
    m_kept = present ? KeptTarget() : kept;
  }
  if (present) {
    {
      AutoMutex hold(m_lock);
      m_item = item;
    }
    m_errorCode = static_cast<int32_t>(DownloadError::NoNeedDownload);
    FinishRun(true, 0, 1);
    return kS_OK;
  }
  return BeginDownload(item);
}

HResult DownloaderCurl::BeginDownload(const DownloadItem& item) {
  {
    AutoMutex hold(m_lock);
    m_item = item;
    m_fileSize = item.FileSize();
    PublishProgress(true);
  }
  DownloadItem surveyed = item;
  if (CheckDownload(surveyed) != kS_OK) {
    WriteLog("Error : BeginDownload (CheckDownload(siItem) != S_OK).\n");
    m_state = kStateFailed;
    m_errorCode = static_cast<int32_t>(DownloadError::DownloadCheckUrlError);
    return kE_FAIL;
  }

  AutoMutex hold(m_lock);
  m_item.threadsPerMirror = surveyed.threadsPerMirror;
  // Stopped while the mirrors were surveyed: the target is left alone.
  if (m_cancel) return kE_ABORT;
  m_fileSize = 0;
  m_bytesWritten = 0;
  m_fileSize = m_item.FileSize();
  std::string openError;
  const bool opened = PrepareTarget(openError);
  WriteLog("Download_BeginDownload : OpenFile(%d), Mutex(%d), File(%s).\n", opened ? 1 : 0, 1,
           m_item.targetPath.c_str());
  if (!opened) {
    WriteLog("Download_BeginDownload : %s.\n", openError.c_str());
    // Nothing could be written: fail now rather than after every range.
    WriteLog("Download_BeginDownload : cannot open the target for writing.\n");
    m_errorCode = static_cast<int32_t>(DownloadError::DownloadExeError);
    return kE_FAIL;
  }
  return InitDownload();
}

bool DownloaderCurl::PrepareTarget(std::string& openError) {
  // The target, held since the descriptor was read (or opened now), keeps
  // what an earlier run wrote there; without anything kept it is written
  // from the start.
  const bool resume = m_file.IsOpen() && m_kept.verified.size() == m_item.blockDigests.size() &&
                      KeptBytes(m_fileSize, m_kept.toFetch) > 0;
  if (!resume) m_kept = KeptTarget();
  bool opened = m_file.IsOpen() || m_file.Open(m_targetPath, openError);
  if (opened && !resume && !m_file.SetLength(0, openError)) {
    CloseFile();
    opened = false;
  }
  // A fresh target gets its full length at once, so that whatever a run
  // that ends early (a crash, a closed setup) leaves has the package's size
  // and the next run keeps what it wrote. Where the length is refused (a
  // full disk) the file grows as the ranges write, and the refusal comes
  // with the first write that does not fit.
  std::string lengthError;
  if (opened && !resume && !m_file.Reserve(m_fileSize, lengthError)) {
    WriteLog("Download_BeginDownload : the target keeps growing as written (%s).\n",
             lengthError.c_str());
    m_file.Reserve(0, lengthError);
  }
  m_streamed.Reset(m_fileSize, kDigestBlockSize, m_item.blockDigests);
  if (resume) KeepWhatTheTargetHolds();
  return opened;
}

void DownloaderCurl::KeepWhatTheTargetHolds() {
  const uint64_t keptBytes = KeptBytes(m_fileSize, m_kept.toFetch);
  uint64_t verifiedBytes = 0;
  for (size_t k = 0; k < m_kept.verified.size(); ++k) {
    if (!m_kept.verified[k]) continue;
    m_streamed.MarkGood(k);
    verifiedBytes += std::min<uint64_t>(kDigestBlockSize, m_fileSize - k * kDigestBlockSize);
  }
  WriteLog(
      "Download_Resume : %d of %d blocks verified in the target and kept, %lld bytes to "
      "fetch.\n",
      static_cast<int>(std::count(m_kept.verified.begin(), m_kept.verified.end(), true)),
      static_cast<int>(m_kept.verified.size()), static_cast<long long>(m_fileSize - keptBytes));
  if (keptBytes > verifiedBytes) {
    WriteLog(
        "Download_Resume : %lld bytes written in the other blocks are kept for their digests "
        "to decide.\n",
        static_cast<long long>(keptBytes - verifiedBytes));
  }
}
