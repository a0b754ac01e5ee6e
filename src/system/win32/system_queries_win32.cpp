// The platform primitives of the system queries: the Windows calls for the
// version, the processor, the shell folders, path joining, folder creation
// and free disk space.
#include <windows.h>
// After windows.h:
#include <lm.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "system/platform_primitives.h"
#include "system/win32/system_library.h"
#include "system/win32/win32_handles.h"

namespace {

// Lets a unique_ptr free the buffer NetWkstaGetInfo allocates, on every return path.
struct NetBufferFreer {
  void operator()(void* buffer) const { NetApiBufferFree(buffer); }
};

// Any value outside the four listed folders falls through to the desktop.
int CsidlOf(platform::ShellFolder folder) {
  switch (folder) {
    case platform::ShellFolder::kDesktop:
      return CSIDL_DESKTOP;
    case platform::ShellFolder::kPrograms:
      return CSIDL_PROGRAMS;
    case platform::ShellFolder::kCommonPrograms:
      return CSIDL_COMMON_PROGRAMS;
    case platform::ShellFolder::kAppData:
      return CSIDL_APPDATA;
  }
  return CSIDL_DESKTOP;
}

}  // namespace

namespace platform {

bool NtVersionNumbers(uint32_t& major, uint32_t& minor, uint32_t& build) {
  // The ntdll reference is released when `ntdll` leaves scope, which is after its function has
  // been called.
  const win32::LibraryHandle ntdll(win32::LoadSystemLibrary(L"ntdll.dll"));
  if (!ntdll) return false;
  using RtlGetNtVersionNumbersFn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
  const auto getVersion =
      win32::ProcAddress<RtlGetNtVersionNumbersFn>(ntdll.get(), "RtlGetNtVersionNumbers");
  if (getVersion == nullptr) return false;
  DWORD ntMajor = 0, ntMinor = 0, ntBuild = 0;
  getVersion(&ntMajor, &ntMinor, &ntBuild);
  major = ntMajor;
  minor = ntMinor;
  // The build number is passed on as given, including any flag bits above the low 16; callers mask
  // it themselves.
  build = ntBuild;
  return true;
}

bool VersionEx(bool extendedSize, uint32_t& major, uint32_t& minor, uint32_t& build) {
  OSVERSIONINFOEXW info{};
  // With false, only the smaller OSVERSIONINFOW size is declared, and the same structure is
  // filled; IsVistaOrLaterFrom retries with false when the extended size fails.
  info.dwOSVersionInfoSize = extendedSize ? sizeof(OSVERSIONINFOEXW) : sizeof(OSVERSIONINFOW);
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return false;
  major = info.dwMajorVersion;
  minor = info.dwMinorVersion;
  build = info.dwBuildNumber;
  return true;
}

bool WorkstationVersion(uint32_t& major, uint32_t& minor) {
  LPBYTE raw = nullptr;
  const NET_API_STATUS status = NetWkstaGetInfo(nullptr, 100, &raw);
  // The holder is made before the status check, so a buffer returned with a failure is freed as
  // well.
  const std::unique_ptr<void, NetBufferFreer> buffer(raw);
  if (status != NERR_Success || raw == nullptr) return false;
  const auto* info = reinterpret_cast<const WKSTA_INFO_100*>(raw);
  major = info->wki100_ver_major;
  minor = info->wki100_ver_minor;
  return true;
}

void NativeSystemInfoOf(NativeSystemInfo& info) {
  SYSTEM_INFO system{};
  using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
  // When GetNativeSystemInfo is missing, GetSystemInfo is used, and under WOW64 that reports the
  // emulated architecture rather than the machine's.
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32");
  const auto getNative = kernel32 != nullptr ? win32::ProcAddress<GetNativeSystemInfoFn>(
                                                   kernel32, "GetNativeSystemInfo")
                                             : nullptr;
  if (getNative != nullptr) {
    getNative(&system);
  } else {
    GetSystemInfo(&system);
  }
  info.processorArchitecture = system.wProcessorArchitecture;
  info.numberOfProcessors = system.dwNumberOfProcessors;
  info.pageSize = system.dwPageSize;
}

bool ShellFolderPath(ShellFolder folder, std::wstring& path) {
  LPITEMIDLIST raw = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CsidlOf(folder), &raw))) return false;
  // The item list is shell-allocated and freed by the holder on every return.
  const win32::CoTaskMemPtr<ITEMIDLIST> items(raw);
  wchar_t buffer[MAX_PATH] = {};
  if (!SHGetPathFromIDListW(items.get(), buffer)) return false;
  path = buffer;
  return true;
}

bool DocumentsFolderPath(std::wstring& path) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    return false;
  }
  path = buffer;
  return true;
}

bool ProgramFilesFolderPath(std::wstring& path) {
  wchar_t buffer[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_PROGRAM_FILES, FALSE)) return false;
  path = buffer;
  return true;
}

bool AppendPath(std::wstring& path, const std::wstring& more) {
  // A path of MAX_PATH characters or more is refused, so the copy into the zeroed buffer keeps its
  // terminator; for example, "C:\Program Files" with "App" becomes "C:\Program Files\App".
  if (path.size() >= MAX_PATH) return false;
  wchar_t buffer[MAX_PATH] = {};
  path.copy(buffer, path.size());
  if (!PathAppendW(buffer, more.c_str())) return false;
  path = buffer;
  return true;
}

bool MakeOneDirectory(const std::wstring& path) {
  // Creates only the last component: this fails when the parent is missing or the folder already
  // exists.
  return CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool DiskFreeBytes(wchar_t driveLetter, uint64_t& bytes) {
  // Drive letters are ASCII; anything else cannot name a drive root.
  if (driveLetter <= 0 || driveLetter >= 0x80) return false;
  // For example, 'C' gives the root "C:\".
  const char root[] = {static_cast<char>(driveLetter), ':', '\\', '\0'};
  ULARGE_INTEGER callerFree{}, total{}, volumeFree{};
  if (!GetDiskFreeSpaceExA(root, &callerFree, &total, &volumeFree)) return false;
  // The volume's total free space is returned, not the caller's quota-limited share in callerFree.
  bytes = volumeFree.QuadPart;
  return true;
}

}  // namespace platform
