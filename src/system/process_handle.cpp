/*
 * Holds one native process handle with its reaped flag and exit code. A move hands all three over
 * and clears the source's handle and flag, so the moved-from holder is left invalid. Reset and
 * move assignment call Close before taking the new handle.
 */
#include "system/shell_execute.h"

ProcessHandle::~ProcessHandle() { Close(); }

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : native_(other.native_), reaped_(other.reaped_), exitCode_(other.exitCode_) {
  other.native_ = 0;
  other.reaped_ = false;
}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    // The handle held now is closed before the other's is taken in.
    Close();
    native_ = other.native_;
    reaped_ = other.reaped_;
    exitCode_ = other.exitCode_;
    other.native_ = 0;
    other.reaped_ = false;
  }
  return *this;
}

bool ProcessHandle::IsValid() const { return native_ != 0; }

void ProcessHandle::Reset(intptr_t native) {
  Close();
  native_ = native;
  reaped_ = false;
  // A new handle starts unreaped, so the previous exit code is cleared with it.
  exitCode_ = 0;
}
