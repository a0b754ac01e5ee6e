#include "stats/log_zip.h"

#include <minizip/zip.h>

#include <algorithm>

#include "system/file_io.h"
#include "system/format_text.h"
#include "system/install_services.h"
#include "system/text_convert.h"

bool JZip::Create(const std::string& path, const std::string& password) {
  Close();
  failed_ = false;
  // Only plain archives: the service reads the upload as it is.
  if (!password.empty()) return false;
  zip_ = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  return zip_ != nullptr;
}

bool JZip::AddFile(const std::string& path, const std::string& entryName) {
  return AddFile(AnsiToWide(path), entryName);
}

bool JZip::AddFile(const std::wstring& path, const std::string& entryName) {
  if (zip_ == nullptr) return false;
  std::string bytes;
  if (!FileExists(path) || !ReadWholeFile(path, bytes)) return false;

  const LocalDateTime now = GetLocalDateTime();
  zip_fileinfo info{};
  info.tmz_date.tm_year = static_cast<uInt>(now.year);
  info.tmz_date.tm_mon = static_cast<uInt>(now.month - 1);
  info.tmz_date.tm_mday = static_cast<uInt>(now.day);
  info.tmz_date.tm_hour = static_cast<uInt>(now.hour);
  info.tmz_date.tm_min = static_cast<uInt>(now.minute);
  info.tmz_date.tm_sec = static_cast<uInt>(now.second);
  const int zip64 = bytes.size() >= 0xffffffffu ? 1 : 0;
  if (zipOpenNewFileInZip64(zip_, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK) {
    failed_ = true;
    return false;
  }
  // zipWriteInFileInZip takes at most 4 GiB - 1 per call.
  bool written = true;
  for (size_t at = 0; written && at < bytes.size();) {
    const size_t piece = std::min<size_t>(bytes.size() - at, 1u << 30);
    written = zipWriteInFileInZip(zip_, bytes.data() + at, static_cast<unsigned>(piece)) == ZIP_OK;
    at += piece;
  }
  written = zipCloseFileInZip(zip_) == ZIP_OK && written;
  failed_ = failed_ || !written;
  return written;
}

bool JZip::Close() {
  if (zip_ == nullptr) return false;
  const bool closed = zipClose(zip_, nullptr) == ZIP_OK;
  zip_ = nullptr;
  return closed && !failed_;
}

bool ReportLogZip(const std::string& logPath, const std::string& zipPath) {
  JZip zip;
  if (!zip.Create(zipPath, "")) return false;
  std::wstring temp;
  if (GetTempFolderPath(temp)) zip.AddFile(temp + L"devcon.log", "devcon.log");
  zip.AddFile(logPath, "install.log");
  return zip.Close();
}
