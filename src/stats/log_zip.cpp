/*
 * Writes ZIP archives with minizip through a HeldFile instead of a path. A table of file functions
 * hands minizip a JZip::Stream, and each read, write and seek goes to the held file at the
 * stream's position. Create empties the target and opens the archive, AddFile reads a whole file
 * through its own held handle and passes the bytes to AddBytes, and Close writes the directory.
 * Failures of minizip and of the stream are collected so Close can report whether the archive is
 * complete.
 */
#include "stats/log_zip.h"

#include <minizip/zip.h>

#include <algorithm>
#include <memory>

#include "system/file_io.h"
#include "system/format_text.h"
#include "system/install_log.h"
#include "system/install_services.h"
#include "system/text_convert.h"

namespace {

// minizip's file functions over JZip::Stream: the "file name" minizip
// passes to open is the stream itself.
JZip::Stream& StreamOf(voidpf stream) { return *static_cast<JZip::Stream*>(stream); }

// minizip passes on the pointer given to zipOpen2_64 as the file name, so the stream itself
// becomes the handle every other function receives.
voidpf ZCALLBACK OpenStream(voidpf, const void* stream, int) { return const_cast<void*>(stream); }

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  JZip::Stream& s = StreamOf(stream);
  // A failed read answers 0 bytes and leaves the position unchanged.
  if (!s.file->ReadAt(s.position, buffer, size)) return 0;
  s.position += size;
  return size;
}

uLong ZCALLBACK WriteStream(voidpf, voidpf stream, const void* buffer, uLong size) {
  JZip::Stream& s = StreamOf(stream);
  std::string error;
  if (!s.file->WriteAt(s.position, buffer, size, error)) {
    // minizip only sees a count of 0, so this flag is what StreamError and Close read to learn of
    // the failure.
    s.failed = true;
    return 0;
  }
  s.position += size;
  return size;
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) { return StreamOf(stream).position; }

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  JZip::Stream& s = StreamOf(stream);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      s.position = offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
      s.position += offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_END:
      // End-relative seeks use the held file's current size, so they include what has already been
      // written.
      s.position = s.file->Size() + offset;
      return 0;
    default:
      return -1;
  }
}

int ZCALLBACK CloseStream(voidpf, voidpf) { return 0; }

int ZCALLBACK StreamError(voidpf, voidpf stream) { return StreamOf(stream).failed ? 1 : 0; }

bool ReadAll(const HeldFile& file, std::string& bytes) {
  std::string content(static_cast<size_t>(file.Size()), '\0');
  // The buffer is sized from the file's size at this moment. ReadAt must fill all of it or the
  // file counts as unreadable.
  if (!content.empty() && !file.ReadAt(0, &content[0], content.size())) return false;
  bytes.swap(content);
  return true;
}

}  // namespace

bool JZip::Create(HeldFile& target, const std::string& password) {
  // Closing first finishes any earlier archive, so one JZip can be reused.
  Close();
  failed_ = false;
  // Only plain archives: the service reads the upload as it is.
  if (!password.empty()) return false;
  std::string error;
  // Truncating drops an older archive's bytes, which would otherwise trail behind a shorter new
  // one.
  if (!target.SetLength(0, error)) return false;
  stream_ = Stream();
  stream_.file = &target;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = &OpenStream;
  functions.zread_file = &ReadStream;
  functions.zwrite_file = &WriteStream;
  functions.ztell64_file = &TellStream;
  functions.zseek64_file = &SeekStream;
  functions.zclose_file = &CloseStream;
  functions.zerror_file = &StreamError;
  zip_ = zipOpen2_64(&stream_, APPEND_STATUS_CREATE, nullptr, &functions);
  return zip_ != nullptr;
}

bool JZip::AddFile(const std::wstring& path, const std::string& entryName, std::string& skipped) {
  skipped.clear();
  if (zip_ == nullptr) {
    skipped = "no archive";
    return false;
  }
  if (!FileExists(path)) {
    skipped = "missing";
    return false;
  }
  std::unique_ptr<HeldFile> file = HeldFile::OpenForReading(path, skipped);
  std::string bytes;
  if (!file) return false;
  if (!ReadAll(*file, bytes)) {
    skipped = "unreadable";
    return false;
  }
  return AddBytes(bytes, entryName);
}

bool JZip::AddBytes(const std::string& bytes, const std::string& entryName) {
  const LocalDateTime now = GetLocalDateTime();
  zip_fileinfo info{};
  info.tmz_date.tm_year = static_cast<uInt>(now.year);
  // zip_fileinfo counts months from 0 as struct tm does, so March (3) is stored as 2.
  info.tmz_date.tm_mon = static_cast<uInt>(now.month - 1);
  info.tmz_date.tm_mday = static_cast<uInt>(now.day);
  info.tmz_date.tm_hour = static_cast<uInt>(now.hour);
  info.tmz_date.tm_min = static_cast<uInt>(now.minute);
  info.tmz_date.tm_sec = static_cast<uInt>(now.second);
  // Zip64 headers are requested only when the entry reaches 0xffffffff bytes, so ordinary logs
  // keep the plain headers.
  const int zip64 = bytes.size() >= 0xffffffffu ? 1 : 0;
  if (zipOpenNewFileInZip64(zip_, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK) {
    failed_ = true;
    return false;
  }
  // zipWriteInFileInZip takes at most 4 GiB - 1 per call.
  bool written = true;
  for (size_t at = 0; written && at < bytes.size();) {
    // Pieces of at most 1 GiB fit the unsigned length; a 3 GiB entry is written in three calls.
    const size_t piece = std::min<size_t>(bytes.size() - at, 1u << 30);
    written = zipWriteInFileInZip(zip_, bytes.data() + at, static_cast<unsigned>(piece)) == ZIP_OK;
    at += piece;
  }
  // The entry is closed even after a failed write, and `written` keeps either failure.
  written = zipCloseFileInZip(zip_) == ZIP_OK && written;
  failed_ = failed_ || !written;
  return written;
}

bool JZip::Close() {
  if (zip_ == nullptr) return false;
  const bool closed = zipClose(zip_, nullptr) == ZIP_OK;
  zip_ = nullptr;
  // The archive counts as complete only when minizip closed it and neither an entry nor the stream
  // failed earlier.
  return closed && !failed_ && !stream_.failed;
}

bool ReportLogZip(const std::string& logPath, HeldFile& archive) {
  JZip zip;
  if (!zip.Create(archive, "")) return false;
  std::wstring temp;
  std::string skipped;
  // TEMP is the user's: a devcon.log there that is a link, or a second name
  // of some other file, is not read.
  if (GetTempFolderPath(temp) && FileExists(temp + L"devcon.log") &&
      !zip.AddFile(temp + L"devcon.log", "devcon.log", skipped)) {
    WriteLog("Log Zip : devcon.log left out, %s.\n", skipped.c_str());
  }
  // The result is not checked: a skipped install log leaves the archive with only devcon.log, and
  // Close alone decides the answer.
  zip.AddFile(AnsiToWide(logPath), "install.log", skipped);
  return zip.Close();
}
