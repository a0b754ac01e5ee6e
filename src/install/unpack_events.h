// Events of the package unpacking, reported to a callback of three
// arguments: code, value and a pointer that is always null.
#pragma once
#include <functional>

enum UnpackEventCode : int {
  kUnpackStarted = 0,        // value 0
  kUnpackFinished = 1,       // value 0
  kUnpackFailed = 2,         // value 10001, or 10002 when the program folder is missing
  kUnpackProgressSet = 3,    // value in per mille (set by other callers)
  kUnpackProgress = 100,     // value in percent
  kUnpackArchiveError = 101  // value: the archiver's error code
};

using UnpackCallback = std::function<void(int code, int value, void* unused)>;

// Asked by the extractor before it writes each file of the archive: true
// stops the unpacking there (the installation was cancelled). The unpacking
// then ends with E_ABORT and reports no failure (no (2, ...) event).
using UnpackCancelCheck = std::function<bool()>;
