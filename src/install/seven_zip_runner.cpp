/*
 * Connects the streamed 7z extraction to the unpack callback. C7ZOperator writes each progress
 * value and error code to the debugger output and forwards them as unpack events. SevenZipRunner
 * feeds its callback's progress and cancel checks into ExtractSevenZipArchive and reports a
 * failing result through OnError.
 */
#include "install/seven_zip_runner.h"

#include <cstdio>

#include "install/seven_zip_extract.h"
#include "system/install_log.h"
#include "system/install_services.h"
#include "system/platform_misc.h"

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
  // The code is kept for LastError before it is forwarded, and it is kept even when there is no
  // callback.
  lastError_ = code;
  if (callback_) callback_(kUnpackArchiveError, code, nullptr);
}

bool SevenZipRunner::ExtractFromSource(const IReadAtSource& archive, const std::wstring& folder,
                                       std::string& error, MadeEntries* made) {
  std::string message;
  const int result = ExtractSevenZipArchive(
      archive, folder, [this](int position) { callback_.OnProgress(position); }, message,
      [this] { return callback_.IsCancelled(); }, made);
  // Only on failure: the code goes to OnError and the message to `error`; a success leaves `error`
  // untouched.
  if (result != kSevenZipOk) {
    callback_.OnError(result);
    error = message;
    return false;
  }
  return true;
}
