// Process-level services from Windows: module path, profile files,
// environment, cryptographic randomness and GUIDs.
#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <objbase.h>

#include <climits>

#include "system/platform_misc.h"

// Path of the running executable; empty on failure and also when the path fills the whole buffer,
// since a length of MAX_PATH means it was cut.
std::wstring GetModuleFilePath() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(buffer, length);
}

int ReadProfileInt(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                   int defaultValue) {
  // The profile call answers the default when the file, section or key is missing; its unsigned
  // result is cast back to int.
  return static_cast<int>(
      GetPrivateProfileIntW(section.c_str(), key.c_str(), defaultValue, file.c_str()));
}

bool GetEnvironmentText(const std::string& name, std::string& value) {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        GetEnvironmentVariableA(name.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()));
    if (length == 0) return false;  // unset (or empty)
    // A length below the buffer size is the text without its terminator: for a 300-character value
    // the first call answers 301, the buffer grows to 301 and the next call answers 300.
    if (length < buffer.size()) {
      buffer.resize(length);
      value = buffer;
      return true;
    }
    buffer.assign(length, '\0');  // too small: `length` includes the terminator
  }
}

bool FillCryptoRandom(void* buffer, size_t length) {
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    // The call takes a ULONG length, so a larger request is filled in chunks of at most ULONG_MAX
    // bytes.
    const ULONG chunk = length > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(length);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
    bytes += chunk;
    length -= chunk;
  }
  return true;
}

bool CreateGuid(GuidBytes& guid) {
  GUID made{};
  if (FAILED(CoCreateGuid(&made))) return false;
  guid.data1 = made.Data1;
  guid.data2 = made.Data2;
  guid.data3 = made.Data3;
  for (int i = 0; i < 8; ++i) guid.data4[i] = made.Data4[i];
  return true;
}
