#include "install/package_unpack.h"

#include <cstdio>
#include <memory>
#include <new>

#include "install/install_error.h"
#include "install/made_entries.h"
#include "install/package_header.h"
#include "install/seven_zip_extract.h"
#include "system/file_io.h"
#include "system/folder_tree.h"
#include "system/folders.h"
#include "system/held_file.h"
#include "system/install_log.h"
#include "system/install_services.h"
#include "system/program_folder.h"
#include "system/text_convert.h"
#include "system/window_read_at_source.h"

namespace {

// The low 32 bits, as the log's "%d" shows them.
int Low32(uint64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

// Replaces the file at `path` through a held handle: no link at the name or
// on the way is followed, and a second name planted there is refused.
bool WriteFileBytes(const std::wstring& path, const void* bytes, size_t size) {
  std::string error;
  if (WriteWholeFileHeld(path, bytes, size, error)) return true;
  WriteLog("Write file refused : %s, %s.\n", WideToOem(path).c_str(), error.c_str());
  return false;
}

void LogUnpackFailure(const std::wstring& folder, const std::string& error) {
  WriteLog("Failed unpack file.\n");
  WriteLog("Install path %s.\n", WideToOem(folder).c_str());
  WriteLog("UnZip error :%s.\n", error.c_str());
}

class Unpacker {
 public:
  Unpacker(const UnpackCallback& callback, const UnpackCancelCheck& cancelled, MadeEntries* made)
      : callback_(callback), cancelled_(cancelled), made_(made) {}

  void Report(int code, int value) {
    if (callback_) callback_(code, value, nullptr);
  }
  HResult Fail(int error, int reportValue = kInstallSetupFileError) {
    error_ = error;
    Report(kUnpackFailed, reportValue);
    return kE_FAIL;
  }
  HResult Run(const IReadAtSource& package, const wchar_t* programFolder, bool writeUninstaller);
  // What the run did: its answer, its error and the folder it settled.
  UnpackResult Result(HResult code) const { return UnpackResult{code, error_, folder_}; }

 private:
  bool Cancelled() const { return cancelled_ && cancelled_(); }
  HResult Extract(const IReadAtSource& archive, uint64_t offset);
  void ReportArchiveProgress(int percent);
  void ReportArchiveError(int code);
  HResult WriteUninstaller(const IReadAtSource& package);
  // Writes `name` in the program folder; recorded as made when none was there.
  bool WriteMadeFile(const std::wstring& name, const void* bytes, size_t size);

  const UnpackCallback& callback_;
  const UnpackCancelCheck& cancelled_;
  MadeEntries* made_;  // may be null
  std::wstring folder_;
  int error_ = kInstallNoError;
  PackageHeader header_;
};

HResult Unpacker::Run(const IReadAtSource& package, const wchar_t* programFolder,
                      bool writeUninstaller) {
  const uint64_t length = package.Size();
  uint8_t offsetBytes[8] = {};
  const bool haveOffset = package.ReadAt(kPackageHeaderOffsetPosition, offsetBytes, 8);
  const uint64_t headerOffset = haveOffset ? ReadLittleEndian64(offsetBytes) : 0;
  if (!haveOffset || length < kPackageHeaderSize || headerOffset > length - kPackageHeaderSize) {
    Fail(kInstallOffsetError);
    WriteLog("Offset error %d  Offset - %d  file length- %d.\n", kInstallOffsetError,
             Low32(headerOffset), Low32(length));
    return kE_FAIL;
  }
  if (!package.ReadAt(headerOffset, header_.Data(), kPackageHeaderSize)) {
    return Fail(kInstallReadFileError);
  }

  if (programFolder != nullptr && *programFolder != L'\0') {
    folder_ = programFolder;
    MakeProgramFolderChain(folder_);
    WriteLog("StrCpyW lpszProgram. \n");
  } else {
    if (GetProgramFilesSubPath(AnsiToWide(header_.Text(PackageText::kFolderName)), false, false,
                               folder_)) {
      MakeProgramFolderChain(folder_);
    }
    WriteLog("GetProgramPath lpszProgram. \n");
  }
  WriteLog("lpszProgram path :%s \n", WideToOem(folder_).c_str());
  // The record names what was made relative to its own base only.
  if (made_ != nullptr && made_->Base() != folder_) made_ = nullptr;

  if (folder_.empty() || !FolderExists(folder_)) {
    return Fail(kInstallDirWriteError, kInstallDirWriteError);
  }

  // The archive is read in place, through the package's own source: no
  // copy of it is made, in memory or on disk.
  const uint64_t archiveOffset = header_.ArchiveOffset();
  const uint64_t archiveSize = header_.ArchiveSize();
  const WindowReadAtSource archive(package, archiveOffset, archiveSize);
  if (!archive.Valid()) return Fail(kInstallReadFileError);

  const HResult unpacked = Extract(archive, archiveOffset);
  if (unpacked != kS_OK) return unpacked;
  // A cancel after the last file still writes no uninstaller.
  if (Cancelled()) return kE_ABORT;

  if (writeUninstaller) {
    const HResult written = WriteUninstaller(package);
    if (written != kS_OK) return written;
  }
  Report(kUnpackFinished, 0);
  return kS_OK;
}

// The archive, streamed from its place in the package. Large archives log
// the lines of the file path, smaller ones those of the buffer path (the
// buffer the line names is the archive's source), whose failure also
// reports the archiver error 263.
HResult Unpacker::Extract(const IReadAtSource& archive, uint64_t offset) {
  const bool large = archive.Size() > kUnpackThroughFileAbove;
  if (large) {
    WriteLog("Unpack file use File.\n");
  } else {
    WriteLog("Unpack file use buffer.\n");
    WriteLog("Buffer Info: Start(%d), size(%d), pBuffer(%08X).\n", Low32(offset),
             Low32(archive.Size()), static_cast<unsigned>(reinterpret_cast<uintptr_t>(&archive)));
  }
  WriteLog("Begin unpack file.\n");
  if (!large) WriteLog("begin run Unzip!");
  std::string message;
  const int result = ExtractSevenZipArchive(
      archive, folder_, [this](int percent) { ReportArchiveProgress(percent); }, message,
      [this] { return Cancelled(); }, made_);
  if (result != kSevenZipOk) ReportArchiveError(result);
  if (!large) WriteLog("end run Unzip!");
  if (result == kSevenZipOk) {
    if (!large) WriteLog("Finish unpack file.\n");
    return kS_OK;
  }
  if (Cancelled()) return kE_ABORT;
  if (!large) ReportArchiveError(kArchiveNotUnpackedError);
  LogUnpackFailure(folder_, large ? message : std::string("Read 7z file error"));
  return Fail(kInstallUnzipFileError);
}

// Progress and errors of the archive go to the debugger output too.
void Unpacker::ReportArchiveProgress(int percent) {
  char text[48];
  std::snprintf(text, sizeof text, "now pos is %d \n", percent);
  WriteDebuggerText(text);
  Report(kUnpackProgress, percent);
}

void Unpacker::ReportArchiveError(int code) {
  char text[48];
  std::snprintf(text, sizeof text, "\n!!! Error is %d \n", code);
  WriteDebuggerText(text);
  Report(kUnpackArchiveError, code);
}

HResult Unpacker::WriteUninstaller(const IReadAtSource& package) {
  const uint64_t offset = header_.UninstallerOffset();
  const uint32_t size = header_.UninstallerSize();
  const WindowReadAtSource bytes(package, offset, size);
  // Bytes outside the package would make a broken uninstaller.
  if (!bytes.Valid()) return Fail(kInstallReadFileError);
  // Exactly `size` bytes: one more would wrap to nothing for the largest
  // size where size_t has 32 bits.
  std::unique_ptr<char[]> uninstallerBytes(new (std::nothrow) char[size]);
  if (!uninstallerBytes) return Fail(kInstallMallocError);
  if (!bytes.ReadAt(0, uninstallerBytes.get(), size)) return Fail(kInstallReadFileError);

  WriteLog("Write uninstall file.\n");
  // The product could not be removed again without these two files.
  if (!WriteMadeFile(L"uninstall.exe", uninstallerBytes.get(), size)) {
    return Fail(kInstallInstallFileError);
  }
  WriteLog("Write uninstall bin.\n");
  if (!WriteMadeFile(L"uninstall.exe.bin", header_.Data(), kPackageHeaderSize)) {
    return Fail(kInstallInstallFileError);
  }
  return kS_OK;
}

bool Unpacker::WriteMadeFile(const std::wstring& name, const void* bytes, size_t size) {
  const std::wstring path = PathJoin(folder_, name);
  const bool wasThere = FileExists(path) || IsLinkOrJunction(path);
  if (!WriteFileBytes(path, bytes, size)) return false;
  if (!wasThere && made_ != nullptr) made_->Add({name});
  return true;
}

}  // namespace

UnpackResult UnpackPackage(const IReadAtSource& package, const UnpackCallback& callback,
                           const wchar_t* programFolder, bool writeUninstaller,
                           const UnpackCancelCheck& cancelled, MadeEntries* made) {
  Unpacker unpacker(callback, cancelled, made);
  unpacker.Report(kUnpackStarted, 0);
  return unpacker.Result(unpacker.Run(package, programFolder, writeUninstaller));
}
