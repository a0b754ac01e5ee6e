// The fallback chains of the version queries and the folder-chain walk, with
// their operating-system calls passed in. The public queries run them over
// the platform primitives; tests run them over stand-ins to see which calls
// are made and which log lines are written. Not for use outside src/system
// and its tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The three ways of asking for the Windows version, in the shapes of
// platform_primitives.h.
struct VersionSources {
  std::function<bool(uint32_t& major, uint32_t& minor, uint32_t& build)> ntVersionNumbers;
  std::function<bool(bool extendedSize, uint32_t& major, uint32_t& minor, uint32_t& build)>
      versionEx;
  std::function<bool(uint32_t& major, uint32_t& minor)> workstationVersion;
};

// The platform's own sources.
const VersionSources& SystemVersionSources();

// RtlGetNtVersionNumbers, then GetVersionExW while the major number is 0.
// Never fails: the outputs are 0 when every method failed.
void GetWindowsVersionFrom(const VersionSources& sources, uint32_t& major, uint32_t& minor,
                           uint32_t& build);
// NetWkstaGetInfo first, then the chain of GetWindowsVersionFrom.
bool IsWin7OrLaterFrom(const VersionSources& sources);
// GetVersionExW with the extended size, then with the plain size.
bool IsVistaOrLaterFrom(const VersionSources& sources);

// Walks `path` as CreateDirectoryChain does, handing every folder to make to
// `makeOne` in order, the results of which are ignored.
bool CreateDirectoryChainWith(const std::wstring& path,
                              const std::function<bool(const std::wstring&)>& makeOne);
