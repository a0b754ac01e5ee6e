// Prints the version resource of an executable as Windows reads it, for
// tests/wine/release_test.sh: the fixed file and product versions, then each
// string of the first language block, one "Name=Value" line each.
//   orvane_version_probe.exe FILE
// Exit code 0 when the file has a version resource, 1 when not, 2 on a bad
// command line.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

const wchar_t* const kNames[] = {L"CompanyName",  L"FileDescription", L"FileVersion",
                                 L"InternalName", L"LegalCopyright",  L"OriginalFilename",
                                 L"ProductName",  L"ProductVersion"};

void PrintVersion(const char* label, DWORD high, DWORD low) {
  std::printf("%s=%lu.%lu.%lu.%lu\n", label, static_cast<unsigned long>(HIWORD(high)),
              static_cast<unsigned long>(LOWORD(high)), static_cast<unsigned long>(HIWORD(low)),
              static_cast<unsigned long>(LOWORD(low)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane_version_probe FILE\n");
    return 2;
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
  if (size == 0) {
    std::printf("no version resource (error %lu)\n", GetLastError());
    return 1;
  }
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(argv[1], 0, size, data.data())) {
    std::printf("GetFileVersionInfoW failed (error %lu)\n", GetLastError());
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
    PrintVersion("FixedFileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    PrintVersion("FixedProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  }
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof(Translation)) {
    std::printf("no translation\n");
    return 1;
  }
  std::printf("Translation=%04x%04x\n", translation->language, translation->codePage);
  for (const wchar_t* name : kNames) {
    wchar_t path[128];
    swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
             translation->codePage, name);
    wchar_t* value = nullptr;
    if (VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &length) && value) {
      char narrow[512] = {};
      WideCharToMultiByte(CP_UTF8, 0, value, -1, narrow, sizeof narrow, nullptr, nullptr);
      std::printf("%ls=%s\n", name, narrow);
    }
  }
  return 0;
}
