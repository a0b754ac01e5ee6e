/*
 * Finds the Windows version through a chain of replaceable sources and maps major, minor and build
 * to a flag and a short name. Production calls go through SystemVersionSources, which wires in the
 * platform primitives, while the *From variants accept other sources. Win7OrLater tries the
 * workstation version first and falls back to the NT-then-GetVersionEx chain, and Vista detection
 * uses GetVersionEx alone. It also decides support against a bit mask and reports whether the
 * native architecture is x64.
 */
#include "system/windows_version.h"

#include "system/install_log.h"
#include "system/platform_primitives.h"
#include "system/query_chains.h"

namespace {

constexpr uint32_t kBuildMask = 0xFFFFu;  // RtlGetNtVersionNumbers sets flag bits above
constexpr uint32_t kFirstWindows11Build = 22000;

void LogVersion(uint32_t major, uint32_t minor) {
  WriteLog("Window Version : %d,%d", static_cast<int>(major), static_cast<int>(minor));
}

// The second and third methods: RtlGetNtVersionNumbers, and GetVersionExW
// while the major number is still 0. GetVersionExW's numbers are taken even
// when the call fails (then zeros), so the chain always ends with an answer.
void NtThenVersionEx(const VersionSources& sources, uint32_t& major, uint32_t& minor,
                     uint32_t& build) {
  WriteLog("First get window version failed. Do second method.");
  uint32_t ntMajor = 0, ntMinor = 0, ntBuild = 0;
  // The NT numbers are used only when the call succeeds; otherwise major keeps the caller's zero
  // and the third method runs.
  if (sources.ntVersionNumbers(ntMajor, ntMinor, ntBuild)) {
    LogVersion(ntMajor, ntMinor);
    major = ntMajor;
    minor = ntMinor;
    build = ntBuild;
  }
  if (major != 0) return;
  WriteLog("Second get window version failed. Do third method.");
  uint32_t exMajor = 0, exMinor = 0, exBuild = 0;
  sources.versionEx(true, exMajor, exMinor, exBuild);
  LogVersion(exMajor, exMinor);
  major = exMajor;
  minor = exMinor;
  build = exBuild;
}

}  // namespace

// For example, 10.0 build 22621 gives kWinFlag11, build 19045 gives kWinFlag10, 6.1 gives
// kWinFlag7, and any major below 6 gives kWinFlagXp.
int WindowsVersionFlagOf(uint32_t major, uint32_t minor, uint32_t build) {
  // Windows 11 still reports major 10; only its build number tells it apart.
  if ((build & kBuildMask) >= kFirstWindows11Build) return kWinFlag11;
  if (major >= 10) return kWinFlag10;
  if (major == 6) {
    switch (minor) {
      case 3:
        return kWinFlag81;
      case 2:
        return kWinFlag8;
      case 1:
        return kWinFlag7;
      case 0:
        return kWinFlagVista;
      default:
        return kWinFlagUnknown;  // 6.4, an early Windows 10 build
    }
  }
  return kWinFlagXp;
}

std::string WindowsVersionNameOf(uint32_t major, uint32_t minor, uint32_t build) {
  switch (WindowsVersionFlagOf(major, minor, build)) {
    case kWinFlag11:
      return "win11";
    case kWinFlag10:
      return "win10";
    case kWinFlag81:
      return "win8.1";
    case kWinFlag8:
      return "win8";
    case kWinFlag7:
      return "win7";
    case kWinFlagVista:
      return "vista";
    case kWinFlagXp:
      return "xp";
    default:
      return "unknown";
  }
}

bool IsVersionSupported(bool win7OrLater, int versionFlag, int supportedMask) {
  if (!win7OrLater) return false;  // XP and Vista, whatever the mask says
  // A mask of exactly 255 is kept whole; any other mask counts only its low seven bits.
  const int mask = supportedMask == 255 ? 255 : (supportedMask & 0x7F);
  return (versionFlag & mask) != 0;
}

const VersionSources& SystemVersionSources() {
  // Function-local static, built on the first call and shared afterwards.
  static const VersionSources sources{&platform::NtVersionNumbers, &platform::VersionEx,
                                      &platform::WorkstationVersion};
  return sources;
}

void GetWindowsVersionFrom(const VersionSources& sources, uint32_t& major, uint32_t& minor,
                           uint32_t& build) {
  // The outputs are always written, and are zero when every method fails.
  uint32_t foundMajor = 0, foundMinor = 0, foundBuild = 0;
  NtThenVersionEx(sources, foundMajor, foundMinor, foundBuild);
  major = foundMajor;
  minor = foundMinor;
  build = foundBuild;
}

bool IsWin7OrLaterFrom(const VersionSources& sources) {
  uint32_t major = 0, minor = 0, build = 0;
  // The build number is not needed here; the threshold is 6.1, so 6.0 is false and 6.1 or 10.0 are
  // true.
  if (sources.workstationVersion(major, minor)) {
    LogVersion(major, minor);
  } else {
    major = minor = 0;
    NtThenVersionEx(sources, major, minor, build);
  }
  return major > 6 || (major == 6 && minor >= 1);
}

bool IsVistaOrLaterFrom(const VersionSources& sources) {
  uint32_t major = 0, minor = 0, build = 0;
  // The extended size is tried first, then the base size; the numbers from whichever call
  // succeeded decide the result.
  if (!sources.versionEx(true, major, minor, build) &&
      !sources.versionEx(false, major, minor, build)) {
    return false;
  }
  return major >= 6;
}

void GetWindowsVersion(uint32_t& major, uint32_t& minor, uint32_t& build) {
  GetWindowsVersionFrom(SystemVersionSources(), major, minor, build);
}

bool IsWin7OrLater() { return IsWin7OrLaterFrom(SystemVersionSources()); }

bool IsVistaOrLater() { return IsVistaOrLaterFrom(SystemVersionSources()); }

std::string GetWindowsVersionName() {
  uint32_t major = 0, minor = 0, build = 0;
  GetWindowsVersion(major, minor, build);
  return WindowsVersionNameOf(major, minor, build);
}

int GetWindowsVersionFlag() {
  uint32_t major = 0, minor = 0, build = 0;
  GetWindowsVersion(major, minor, build);
  return WindowsVersionFlagOf(major, minor, build);
}

void SafeGetNativeSystemInfo(NativeSystemInfo& info) {
  // Reset first, so any field NativeSystemInfoOf leaves alone reads as zero.
  info = NativeSystemInfo{};
  platform::NativeSystemInfoOf(info);
}

bool IsX64System() {
  NativeSystemInfo info;
  SafeGetNativeSystemInfo(info);
  // ARM64 and every other architecture count as not x64.
  return info.processorArchitecture == kProcessorArchitectureAmd64 ||
         info.processorArchitecture == kProcessorArchitectureIa64;
}
