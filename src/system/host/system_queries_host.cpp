// The platform primitives of the system queries on the host: the Windows
// version and the processor come from the machine root's machine.ini, the
// folders are the machine root's, paths are POSIX paths.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>

#include "system/folders.h"
#include "system/host/machine_root.h"
#include "system/platform_primitives.h"
#include "system/text_convert.h"
#include "system/windows_version.h"

namespace {

constexpr char kDefaultWindowsVersion[] = "10.0.19045";
// RtlGetNtVersionNumbers reports the build of a release system with these
// bits set; the stand-in does the same so callers cut the build as they must.
constexpr uint32_t kNtBuildFlags = 0xF0000000u;

struct Version {
  uint32_t major = 0, minor = 0, build = 0;
};

// "major.minor.build"; missing parts are 0.
bool ParseVersion(const std::string& text, Version& version) {
  uint32_t parts[3] = {0, 0, 0};
  const char* cursor = text.c_str();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(cursor, &end, 10);
    if (end == cursor) return false;
    parts[i] = static_cast<uint32_t>(value);
    if (*end == '\0') break;
    if (*end != '.') return false;
    cursor = end + 1;
  }
  version.major = parts[0];
  version.minor = parts[1];
  version.build = parts[2];
  return true;
}

Version MachineVersion() {
  Version version;
  std::string text;
  if (MachineSetting("windows_version", text) && ParseVersion(text, version)) return version;
  ParseVersion(kDefaultWindowsVersion, version);
  return version;
}

bool ExistingFolder(const std::string& name, std::wstring& path) {
  const std::string folder = MachineFolder(name);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  path = AnsiToWide(folder);
  return true;
}

}  // namespace

namespace platform {

bool NtVersionNumbers(uint32_t& major, uint32_t& minor, uint32_t& build) {
  const Version version = MachineVersion();
  major = version.major;
  minor = version.minor;
  build = version.build | kNtBuildFlags;
  return true;
}

bool VersionEx(bool /*extendedSize*/, uint32_t& major, uint32_t& minor, uint32_t& build) {
  const Version version = MachineVersion();
  major = version.major;
  minor = version.minor;
  build = version.build;
  return true;
}

bool WorkstationVersion(uint32_t& major, uint32_t& minor) {
  const Version version = MachineVersion();
  major = version.major;
  minor = version.minor;
  return true;
}

void NativeSystemInfoOf(NativeSystemInfo& info) {
  info.processorArchitecture = kProcessorArchitectureAmd64;
  std::string text;
  if (MachineSetting("processor_architecture", text)) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (end != text.c_str()) info.processorArchitecture = static_cast<uint16_t>(value);
  }
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  info.numberOfProcessors = processors > 0 ? static_cast<uint32_t>(processors) : 1;
  const long pageSize = sysconf(_SC_PAGESIZE);
  info.pageSize = pageSize > 0 ? static_cast<uint32_t>(pageSize) : 4096;
}

bool ShellFolderPath(ShellFolder folder, std::wstring& path) {
  switch (folder) {
    case ShellFolder::kDesktop:
      return ExistingFolder("Desktop", path);
    case ShellFolder::kPrograms:
      return ExistingFolder("Programs", path);
    case ShellFolder::kCommonPrograms:
      return ExistingFolder("Common Programs", path);
    case ShellFolder::kAppData:
      return ExistingFolder("AppData", path);
  }
  return false;
}

bool DocumentsFolderPath(std::wstring& path) { return ExistingFolder("Documents", path); }

bool ProgramFilesFolderPath(std::wstring& path) {
  // The setup is a 32-bit program: on an x64 machine it is shown the 32-bit folder.
  return ExistingFolder(IsX64System() ? "Program Files (x86)" : "Program Files", path);
}

bool AppendPath(std::wstring& path, const std::wstring& more) {
  // Callers write Windows-style relative parts ("Orvane\\Log\\"); on the
  // host their backslashes are separators.
  std::wstring tail = more;
  for (wchar_t& c : tail) {
    if (c == L'\\') c = kPathSeparator;
  }
  // As PathAppendW: leading separators of the appended part are dropped and
  // exactly one separator stands between the two.
  const size_t start = tail.find_first_not_of(kPathSeparator);
  tail = start == std::wstring::npos ? std::wstring() : tail.substr(start);
  if (tail.empty()) return true;
  if (!path.empty() && path.back() != kPathSeparator) path += kPathSeparator;
  path += tail;
  return true;
}

bool MakeOneDirectory(const std::wstring& path) {
  return mkdir(WideToAnsi(path).c_str(), 0755) == 0;
}

bool DiskFreeBytes(wchar_t /*driveLetter*/, uint64_t& bytes) {
  // Every drive of the stand-in is the machine root.
  struct statvfs volume;
  if (statvfs(MachineRoot().c_str(), &volume) != 0) return false;
  bytes = static_cast<uint64_t>(volume.f_bfree) * static_cast<uint64_t>(volume.f_frsize);
  return true;
}

}  // namespace platform
