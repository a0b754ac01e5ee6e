#include "install/seven_zip_runner.h"

#include <cstdio>
#include <thread>
#include <vector>

#include "install/child_path.h"
#include "install/seven_zip_console.h"
#include "install/seven_zip_extract.h"
#include "system/file_io.h"
#include "system/file_search.h"
#include "system/folder_tree.h"
#include "system/folders.h"
#include "system/install_log.h"
#include "system/install_services.h"
#include "system/platform_misc.h"
#include "system/text_convert.h"
#include "system/tick_count.h"

namespace {

std::wstring TickHex() {
  wchar_t text[16];
  std::swprintf(text, sizeof text / sizeof text[0], L"%x", static_cast<unsigned>(GetTickCount32()));
  return text;
}

// Removes what a folder holds, keeping the folder. Links inside it, or the
// folder itself being one, are removed as links and never followed: the
// elevated setup works in a TEMP folder its user can write.
void RemoveContents(const std::wstring& folder) {
  if (RemoveLinkOrJunction(folder)) return;
  std::vector<std::wstring> names;
  if (!ListFolderNames(folder, names)) return;
  for (const std::wstring& name : names) RemovePathNoFollow(ChildPath(folder, name));
}

}  // namespace

void C7ZOperator::OnProgress(int position) {
  char text[48];
  std::snprintf(text, sizeof text, "now pos is %d \n", position);
  WriteDebuggerText(text);
  if (callback_) callback_(kUnpackProgress, position, nullptr);
}

void C7ZOperator::OnError(int code) {
  char text[48];
  std::snprintf(text, sizeof text, "\n!!! Error is %d \n", code);
  WriteDebuggerText(text);
  lastError_ = code;
  if (callback_) callback_(kUnpackArchiveError, code, nullptr);
}

bool SevenZipRunner::ExtractFromFile(const std::string& archive, const std::string& folder,
                                     const std::string& password, std::string& error) {
  return ExtractFromFile(OemToWide(archive), OemToWide(folder), password, error);
}

bool SevenZipRunner::ExtractFromMemory(const void* bytes, size_t size, const std::string& folder,
                                       const std::string& password, std::string& error,
                                       bool removeTemp) {
  return ExtractFromMemory(bytes, size, OemToWide(folder), password, error, removeTemp);
}

bool SevenZipRunner::ExtractFromFile(const std::wstring& archive, const std::wstring& folder,
                                     const std::string& password, std::string& error) {
  if (!FileExists(archive)) {
    callback_.OnError(kSevenZipRunnerError);
    error = "File path not exists : " + WideToOem(archive);
    return false;
  }
  const std::wstring program = GetModuleFilePath();
  const std::wstring output = L"-o" + folder;
  const std::wstring secret = L"-p" + AnsiToWide(password);
  std::vector<const wchar_t*> argv = {program.c_str(), L"x", archive.c_str(), output.c_str()};
  if (!password.empty()) argv.push_back(secret.c_str());
  SevenZipConsoleCallbacks callbacks;
  callbacks.progress = [this](int position) { callback_.OnProgress(position); };
  callbacks.error = [this](int code) { callback_.OnError(code); };
  callbacks.cancelled = [this] { return callback_.IsCancelled(); };
  std::string message;
  const int exitCode =
      SevenZipAloneMainW(static_cast<int>(argv.size()), argv.data(), callbacks, &message);
  if (exitCode != kSevenZipExitOk) {
    error = message;
    return false;
  }
  return true;
}

bool SevenZipRunner::ExtractFromMemory(const void* bytes, size_t size, const std::wstring& folder,
                                       const std::string& password, std::string& error,
                                       bool removeTemp) {
  std::wstring temp;
  if (!GetTempFolderPath(temp)) {
    callback_.OnError(kSevenZipRunnerError);
    error = "Write 7z file error";
    return false;
  }
  for (wchar_t& c : temp) {
    if (c == L'\\') c = L'/';
  }
  std::wstring unique = temp + TickHex() + L"/";
  while (FileExists(unique)) {
    std::this_thread::yield();
    unique = temp + TickHex() + L"/";
  }
  CreateDirectoryChain(unique);
  const std::wstring work = unique + L"_7z/";
  CreateDirectoryChain(work);
  const std::wstring archive = work + L"7ZFile.7z";

  WriteLog("begin run WriteFile!");
  const bool written = WriteWholeFile(archive, bytes, size);
  WriteLog("end run WriteFile!");
  if (!written) {
    RemoveContents(work);
    if (removeTemp) DeleteFolderTree(unique);
    callback_.OnError(kSevenZipRunnerError);
    error = "Write 7z file error";
    return false;
  }
  if (!FileExists(archive)) {
    callback_.OnError(kSevenZipRunnerError);
    error = "File path not exists : " + WideToOem(archive);
    return false;
  }
  WriteLog("begin run Unzip!");
  std::string unzipError;
  const bool unpacked = ExtractFromFile(archive, folder, password, unzipError);
  WriteLog("end run Unzip!");
  if (!unpacked) {
    RemoveContents(work);
    if (removeTemp) DeleteFolderTree(unique);
    callback_.OnError(kSevenZipRunnerError);
    error = "Read 7z file error";
    return false;
  }
  if (removeTemp) DeleteFolderTree(unique);
  WriteLog("end remove temp dir!");
  return true;
}

bool SevenZipRunner::ExtractFromSource(const IReadAtSource& archive, const std::wstring& folder,
                                       std::string& error, MadeEntries* made) {
  std::string message;
  const int result = ExtractSevenZipArchive(
      archive, folder, [this](int position) { callback_.OnProgress(position); }, message,
      [this] { return callback_.IsCancelled(); }, made);
  if (result != kSevenZipOk) {
    callback_.OnError(result);
    error = message;
    return false;
  }
  return true;
}
