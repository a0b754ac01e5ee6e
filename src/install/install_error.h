// The install errors: the number a failed unpacking names in its result,
// and its name for the statistics.
#pragma once
#include <string>

// Values of InstallErrorCode. 10004 and 10005 have names but no failure sets
// them; an unopenable package sets the C run-time error number of the open.
enum InstallErrorCode : int {
  kInstallNoError = 0,
  kInstallPointNull = 10000,
  kInstallSetupFileError = 10001,
  kInstallDirWriteError = 10002,
  kInstallMallocError = 10003,
  kInstallInstallFileError = 10004,
  kInstallOpenFileError = 10005,
  kInstallOffsetError = 10006,
  kInstallReadFileError = 10007,
  kInstallUnzipFileError = 10008,
};

// "NoError", "PointNull", ... ("MallocBrror" as the statistics know it); any
// other value as its decimal number.
std::string InstallErrorName(int code);
