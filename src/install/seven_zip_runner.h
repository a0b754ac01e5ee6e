// Running the in-process 7-Zip console over an archive file or an archive
// held in memory, with its progress and errors passed to the unpack callback.
#pragma once
#include <cstddef>
#include <string>

#include "install/unpack_events.h"
#include "system/read_at_source.h"

class MadeEntries;

// Receives the archiver's progress and errors.
class I7zFileInfoCallback {
 public:
  virtual void OnProgress(int position) = 0;
  virtual void OnError(int code) = 0;
  // Asked before each file is written: true stops the unpacking there.
  virtual bool IsCancelled() { return false; }

 protected:
  ~I7zFileInfoCallback() = default;
};

// Error code reported when the archive file is missing, cannot be written
// or cannot be unpacked.
constexpr int kSevenZipRunnerError = 263;

// Writes what it receives to the debugger output and reports it to the
// unpack callback: (100, position) and (101, code).
class C7ZOperator : public I7zFileInfoCallback {
 public:
  explicit C7ZOperator(UnpackCallback callback, UnpackCancelCheck cancelled = nullptr)
      : callback_(std::move(callback)), cancelled_(std::move(cancelled)) {}
  virtual ~C7ZOperator() = default;

  void OnProgress(int position) override;
  void OnError(int code) override;
  bool IsCancelled() override { return cancelled_ && cancelled_(); }

  // The last error code received; 0 when none.
  int LastError() const { return lastError_; }

 private:
  UnpackCallback callback_;
  UnpackCancelCheck cancelled_;
  int lastError_ = 0;
};

class SevenZipRunner {
 public:
  explicit SevenZipRunner(I7zFileInfoCallback& callback) : callback_(callback) {}

  // Unpacks the archive read through `archive` into `folder`, streamed, with
  // nothing copied out: progress and an error's code go to the callback as
  // the console's do, `error` gets the reason. `made` (may be null)
  // records what the extraction made below `folder`.
  bool ExtractFromSource(const IReadAtSource& archive, const std::wstring& folder,
                         std::string& error, MadeEntries* made = nullptr);

 private:
  I7zFileInfoCallback& callback_;
};
