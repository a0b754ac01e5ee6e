/*
 * Maps an install error number to the name that is sent with the statistics.
 */
#include "install/install_error.h"

std::string InstallErrorName(int code) {
  switch (code) {
    case kInstallNoError:
      return "NoError";
    case kInstallPointNull:
      return "PointNull";
    case kInstallSetupFileError:
      return "SetupFileError";
    case kInstallDirWriteError:
      return "DirWriteError";
    case kInstallMallocError:
      return "MallocBrror";  // the statistics service's spelling
    case kInstallInstallFileError:
      return "InstallFileError";
    case kInstallOpenFileError:
      return "OpenFileError";
    case kInstallOffsetError:
      return "OffsetError";
    case kInstallReadFileError:
      return "ReadFileError";
    case kInstallUnzipFileError:
      return "UnzipFileError";
    default:
      // Unlisted values, such as a C run-time error number from opening the package, come out as
      // plain decimal text: 2 gives "2".
      return std::to_string(code);
  }
}
