/*
 * Unpacks a setup package through an IReadAtSource. It reads an 8-byte little-endian offset word
 * at a fixed position and the header at that offset, then settles and checks the program folder.
 * It then extracts the 7z archive, through a temporary copy or an in-memory buffer, and optionally
 * writes the uninstaller and a header copy. One Unpacker holds the per-call state: header, folder,
 * and a pointer to the archiver that lives only during extraction. Failures go through Fail, which
 * sets the last install error and reports kUnpackFailed. The settled folder is kept in a
 * mutex-guarded static so GetProgramFolder can read it from any thread.
 */
#include "setup/package_unpack.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "setup/install_error.h"
#include "setup/package_header.h"
#include "setup/seven_zip_runner.h"
#include "setup/wide_fs_path.h"
#include "system/folder_tree.h"
#include "system/folders.h"
#include "system/install_log.h"
#include "system/install_services.h"
#include "system/text_convert.h"
#include "system/tick_count.h"

namespace fs = std::filesystem;

namespace {

std::mutex& ProgramFolderLock() {
  static std::mutex lock;
  return lock;
}

std::wstring& ProgramFolderValue() {
  static std::wstring folder;
  return folder;
}

// Called before the folder is checked, so GetProgramFolder answers the settled folder even when
// the check that follows fails.
void SetProgramFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> hold(ProgramFolderLock());
  ProgramFolderValue() = folder;
}

// The low 32 bits, as the log's "%d" shows them.
int Low32(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

bool ReadAt(const IReadAtSource& file, uint64_t offset, void* buffer, size_t size) {
  return file.ReadAt(offset, buffer, size);
}

// A package file opened by name, for the callers that hold none open.
class StreamSource : public IReadAtSource {
 public:
  // Seeks to the end once to learn the size; a failed stream's negative tellg gives size 0, which
  // then fails Run's header bounds check.
  explicit StreamSource(std::ifstream& file) : file_(file) {
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* buffer, size_t length) const override {
    // Clears the eof or fail state left by an earlier short read; without this, later seeks and
    // reads would do nothing. A short read answers false through gcount.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(length));
    return static_cast<size_t>(file_.gcount()) == length;
  }

 private:
  std::ifstream& file_;
  uint64_t size_ = 0;
};

// Truncates any existing file; success needs the open, the write and the close all to succeed.
bool WriteFileBytes(const std::wstring& path, const void* bytes, size_t size) {
  std::ofstream file(ToFsPath(path), std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  file.close();
  return !file.fail();
}

// The tick count in hex (tick 4096 gives "1000") names a per-run folder under TEMP.
std::wstring TickHex() {
  wchar_t text[16];
  std::swprintf(text, sizeof text / sizeof text[0], L"%x", static_cast<unsigned>(GetTickCount32()));
  return text;
}

// The temporary archive's folder and the tick folder above it go again,
// without following a link planted in either (TEMP is the user's to write).
void RemoveTemporaryFolder(const std::wstring& folder) {
  DeleteFolderTree(folder);
  const fs::path parent = ToFsPath(folder).parent_path();
  std::error_code ignored;
  if (RemoveLinkOrJunction(FromFsPath(parent))) return;
  fs::remove(parent, ignored);  // only when nothing else is in it
}

void LogUnpackFailure(const std::wstring& folder, const std::string& error) {
  WriteLog("Failed unpack file.\n");
  WriteLog("Install path %s.\n", WideToOem(folder).c_str());
  WriteLog("UnZip error :%s.\n", error.c_str());
}

class Unpacker {
 public:
  Unpacker(const UnpackCallback& callback, const UnpackCancelCheck& cancelled)
      : callback_(callback), cancelled_(cancelled) {}

  // The by-name overload reports kUnpackStarted and opens the file, then forwards to the source
  // overload; started_ keeps the start from being reported twice.
  HResult Run(const std::wstring& package, const wchar_t* programFolder, bool removeTemp,
              bool writeUninstaller);
  HResult Run(const IReadAtSource& file, const wchar_t* programFolder, bool removeTemp,
              bool writeUninstaller);

 private:
  void Report(int code, int value) {
    if (callback_) callback_(code, value, nullptr);
  }
  // Answers kE_FAIL so a caller can return Fail(...) directly; the reported value defaults to
  // kInstallSetupFileError whatever the error code is.
  HResult Fail(int error, int reportValue = kInstallSetupFileError) {
    SetLastInstallError(error);
    Report(kUnpackFailed, reportValue);
    return kE_FAIL;
  }
  bool Cancelled() const { return cancelled_ && cancelled_(); }
  HResult ThroughFile(const IReadAtSource& file, uint64_t offset, uint64_t size);
  HResult ThroughMemory(const IReadAtSource& file, uint64_t offset, uint64_t size, bool removeTemp);
  HResult WriteUninstaller(const IReadAtSource& file, uint64_t length);

  const UnpackCallback& callback_;
  const UnpackCancelCheck& cancelled_;
  bool started_ = false;
  std::wstring folder_;
  PackageHeader header_;
  C7ZOperator* operator_ = nullptr;
};

HResult Unpacker::Run(const std::wstring& package, const wchar_t* programFolder, bool removeTemp,
                      bool writeUninstaller) {
  // Reported before opening, so a caller sees "started" then "failed" even when the package cannot
  // be opened.
  Report(kUnpackStarted, 0);
  started_ = true;
  // Cleared so a stale errno is not reported; EIO stands in when the stream failed without setting
  // errno.
  errno = 0;
  std::ifstream file(ToFsPath(package), std::ios::binary);
  if (!file) {
    const int error = errno != 0 ? errno : EIO;
    Fail(error);
    WriteLog("Open file error %d.\n", error);
    return kE_FAIL;
  }
  return Run(StreamSource(file), programFolder, removeTemp, writeUninstaller);
}

HResult Unpacker::Run(const IReadAtSource& file, const wchar_t* programFolder, bool removeTemp,
                      bool writeUninstaller) {
  if (!started_) Report(kUnpackStarted, 0);
  const uint64_t length = file.Size();

  uint8_t offsetBytes[8] = {};
  const bool haveOffset = ReadAt(file, kPackageHeaderOffsetPosition, offsetBytes, 8);
  const uint64_t headerOffset = haveOffset ? ReadLittleEndian64(offsetBytes) : 0;
  // Checked as a subtraction after length >= header size, so nothing wraps: a length of 1000 and a
  // header size of 256 allow offsets up to 744.
  if (!haveOffset || length < kPackageHeaderSize || headerOffset > length - kPackageHeaderSize) {
    Fail(kInstallOffsetError);
    WriteLog("Offset error %d  Offset - %d  file length- %d.\n", kInstallOffsetError,
             Low32(headerOffset), Low32(length));
    return kE_FAIL;
  }
  if (!ReadAt(file, headerOffset, header_.Data(), kPackageHeaderSize)) {
    return Fail(kInstallReadFileError);
  }

  // The caller's folder is created (the result is not checked); otherwise the header's folder name
  // below Program Files is used, and in both cases the directory check below decides.
  if (programFolder != nullptr && *programFolder != L'\0') {
    folder_ = programFolder;
    CreateDirectoryChain(folder_);
    WriteLog("StrCpyW lpszProgram. \n");
  } else {
    GetProgramFilesSubPath(AnsiToWide(header_.Text(PackageText::kFolderName)), true, false,
                           folder_);
    WriteLog("GetProgramPath lpszProgram. \n");
  }
  SetProgramFolder(folder_);
  WriteLog("lpszProgram path :%s \n", WideToOem(folder_).c_str());

  std::error_code error;
  if (folder_.empty() || !fs::is_directory(ToFsPath(folder_), error)) {
    return Fail(kInstallDirWriteError, kInstallDirWriteError);
  }

  const uint64_t archiveOffset = header_.ArchiveOffset();
  const uint64_t archiveSize = header_.ArchiveSize();
  // The subtraction form rejects an archive running past the end even when offset plus size would
  // overflow.
  if (archiveOffset > length || archiveSize > length - archiveOffset) {
    return Fail(kInstallReadFileError);
  }

  // The archiver lives on this frame; operator_ points at it only while ThroughFile or
  // ThroughMemory runs and is reset to null right after.
  C7ZOperator archiver(callback_, cancelled_);
  operator_ = &archiver;
  // Only sizes strictly above the threshold take the file path; an archive of exactly 500 MiB goes
  // through memory.
  const HResult unpacked = archiveSize > kUnpackThroughFileAbove
                               ? ThroughFile(file, archiveOffset, archiveSize)
                               : ThroughMemory(file, archiveOffset, archiveSize, removeTemp);
  operator_ = nullptr;
  if (unpacked != kS_OK) return unpacked;
  // A cancel seen after a successful extraction still answers E_ABORT before the uninstaller is
  // written.
  if (Cancelled()) return kE_ABORT;

  if (writeUninstaller) {
    const HResult written = WriteUninstaller(file, length);
    if (written != kS_OK) return written;
  }
  Report(kUnpackFinished, 0);
  return kS_OK;
}

HResult Unpacker::ThroughFile(const IReadAtSource& file, uint64_t offset, uint64_t size) {
  WriteLog("Unpack file use File.\n");
  // A nothrow allocation turns a failed allocation into kInstallMallocError instead of an
  // exception.
  std::unique_ptr<char[]> piece(new (std::nothrow) char[kUnpackCopyPieceSize + 1]);
  if (!piece) return Fail(kInstallMallocError);
  std::wstring temp;
  GetTempFolderPath(temp);
  // Gives TEMP\<tick hex>\_7z\7ZFile.7z; a failed folder creation shows up as the open failure
  // below.
  const std::wstring folder = PathJoin(PathJoin(temp, TickHex()), L"_7z");
  CreateDirectoryChain(folder);
  const std::wstring archive = PathJoin(folder, L"7ZFile.7z");

  errno = 0;
  std::ofstream copy(ToFsPath(archive), std::ios::binary | std::ios::trunc);
  if (!copy) {
    const int openError = errno != 0 ? errno : EIO;
    Fail(openError);
    WriteLog("Open file 7z error %d.\n", openError);
    RemoveTemporaryFolder(folder);
    return kE_FAIL;
  }
  // Copies in pieces read from offset plus the bytes already copied: a 505 MiB archive takes 50
  // full 10 MiB pieces and one of 5 MiB.
  for (uint64_t left = size; left > 0;) {
    const size_t count =
        left < kUnpackCopyPieceSize ? static_cast<size_t>(left) : kUnpackCopyPieceSize;
    if (!ReadAt(file, offset + (size - left), piece.get(), count)) {
      copy.close();
      RemoveTemporaryFolder(folder);
      return Fail(kInstallReadFileError);
    }
    copy.write(piece.get(), static_cast<std::streamsize>(count));
    left -= count;
  }
  copy.close();
  // A failed write sets failbit, so checking after close catches any short write or a failed
  // flush.
  if (copy.fail()) {
    // A short copy (a full disk) could only fail in the archiver later.
    LogUnpackFailure(folder_, "Write 7z file error");
    RemoveTemporaryFolder(folder);
    return Fail(kInstallUnzipFileError);
  }

  WriteLog("Begin unpack file.\n");
  SevenZipRunner runner(*operator_);
  std::string unzipError;
  const bool unpacked = runner.ExtractFromFile(archive, folder_, std::string(), unzipError);
  // The temporary folder goes whether or not extraction succeeded, before the result is judged.
  RemoveTemporaryFolder(folder);
  // A cancelled extraction answers E_ABORT without a failure report or a last install error.
  if (!unpacked && Cancelled()) return kE_ABORT;
  if (!unpacked) {
    LogUnpackFailure(folder_, unzipError);
    return Fail(kInstallUnzipFileError);
  }
  return kS_OK;
}

HResult Unpacker::ThroughMemory(const IReadAtSource& file, uint64_t offset, uint64_t size,
                                bool removeTemp) {
  WriteLog("Unpack file use buffer.\n");
  // The whole archive is held in memory; it is at most 500 MiB here, so the size_t cast keeps
  // every byte.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
  if (!buffer) return Fail(kInstallMallocError);
  if (!ReadAt(file, offset, buffer.get(), static_cast<size_t>(size))) {
    return Fail(kInstallReadFileError);
  }
  WriteLog("Buffer Info: Start(%d), size(%d), pBuffer(%08X).\n", Low32(offset), Low32(size),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(buffer.get())));
  WriteLog("Begin unpack file.\n");
  SevenZipRunner runner(*operator_);
  std::string unzipError;
  if (!runner.ExtractFromMemory(buffer.get(), static_cast<size_t>(size), folder_, std::string(),
                                unzipError, removeTemp)) {
    if (Cancelled()) return kE_ABORT;
    LogUnpackFailure(folder_, unzipError);
    return Fail(kInstallUnzipFileError);
  }
  WriteLog("Finish unpack file.\n");
  return kS_OK;
}

// The uninstaller's place and size come from the header. The uninstaller is written first, then
// the header copy; either write failing gives kInstallInstallFileError.
HResult Unpacker::WriteUninstaller(const IReadAtSource& file, uint64_t length) {
  const uint64_t offset = header_.UninstallerOffset();
  const uint32_t size = header_.UninstallerSize();
  // Bytes outside the package would make a broken uninstaller.
  if (offset > length || size > length - offset) return Fail(kInstallReadFileError);
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size + static_cast<size_t>(1)]);
  if (!bytes) return Fail(kInstallMallocError);
  if (!ReadAt(file, offset, bytes.get(), size)) return Fail(kInstallReadFileError);

  const std::wstring uninstaller = PathJoin(folder_, L"uninstall.exe");
  WriteLog("Write uninstall file.\n");
  // The product could not be removed again without these two files.
  if (!WriteFileBytes(uninstaller, bytes.get(), size)) return Fail(kInstallInstallFileError);
  WriteLog("Write uninstall bin.\n");
  if (!WriteFileBytes(uninstaller + L".bin", header_.Data(), kPackageHeaderSize)) {
    return Fail(kInstallInstallFileError);
  }
  return kS_OK;
}

}  // namespace

HResult UnpackPackage(const wchar_t* packagePath, const UnpackCallback& callback,
                      const wchar_t* programFolder, bool removeTemp, bool writeUninstaller,
                      const UnpackCancelCheck& cancelled) {
  // A null path sets the last error and answers E_POINTER without any callback report.
  if (packagePath == nullptr) {
    SetLastInstallError(kInstallPointNull);
    return kE_POINTER;
  }
  Unpacker unpacker(callback, cancelled);
  return unpacker.Run(packagePath, programFolder, removeTemp, writeUninstaller);
}

HResult UnpackPackage(const IReadAtSource& package, const UnpackCallback& callback,
                      const wchar_t* programFolder, bool removeTemp, bool writeUninstaller,
                      const UnpackCancelCheck& cancelled) {
  // started_ is false here, so Run reports kUnpackStarted itself.
  Unpacker unpacker(callback, cancelled);
  return unpacker.Run(package, programFolder, removeTemp, writeUninstaller);
}

// Returns a copy taken under the lock, so a concurrent unpack cannot change it mid-read.
std::wstring GetProgramFolder() {
  std::lock_guard<std::mutex> hold(ProgramFolderLock());
  return ProgramFolderValue();
}
