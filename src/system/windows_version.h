// Which Windows the setup runs on, and whether it is 64-bit.
#pragma once
#include <cstdint>
#include <string>

// Windows generations as one bit each, tested against the product's
// supported-systems mask.
enum WindowsVersionFlag : int {
  kWinFlagUnknown = 0,
  kWinFlagXp = 1,
  kWinFlagVista = 2,
  kWinFlag7 = 4,
  kWinFlag8 = 8,
  kWinFlag81 = 16,
  kWinFlag10 = 32,
  kWinFlag11 = 64,
};

// Pure rules over a version number (the build is cut to its low 16 bits).
int WindowsVersionFlagOf(uint32_t major, uint32_t minor, uint32_t build);
std::string WindowsVersionNameOf(uint32_t major, uint32_t minor, uint32_t build);
// The support decision: never before Windows 7; 255 accepts every flag, any
// other mask is used with its low seven bits.
bool IsVersionSupported(bool win7OrLater, int versionFlag, int supportedMask);

// Queries of the running system; each writes the log lines of its fallback chain.
void GetWindowsVersion(uint32_t& major, uint32_t& minor, uint32_t& build);
bool IsWin7OrLater();
bool IsVistaOrLater();
std::string GetWindowsVersionName();
int GetWindowsVersionFlag();

struct NativeSystemInfo {
  uint16_t processorArchitecture = 0;  // PROCESSOR_ARCHITECTURE_* value
  uint32_t numberOfProcessors = 0;
  uint32_t pageSize = 0;
};
constexpr uint16_t kProcessorArchitectureIntel = 0;
constexpr uint16_t kProcessorArchitectureIa64 = 6;
constexpr uint16_t kProcessorArchitectureAmd64 = 9;
constexpr uint16_t kProcessorArchitectureArm64 = 12;

void SafeGetNativeSystemInfo(NativeSystemInfo& info);
bool IsX64System();
