// Small process-level services: the running module's path, profile files,
// environment, cryptographic randomness and GUIDs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Full path of the running executable (GetModuleFileNameW, at most 260).
std::wstring GetModuleFilePath();
// GetPrivateProfileIntW: the integer of section/key, `defaultValue` when
// the file, section or key is missing.
int ReadProfileInt(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                   int defaultValue);
// Environment variable as narrow text; false when unset or empty. On the
// host, "env.NAME" lines of machine.ini answer first (system/host/machine_root.h).
bool GetEnvironmentText(const std::string& name, std::string& value);
// Fills the buffer from the system's cryptographic random source.
bool FillCryptoRandom(void* buffer, size_t length);
// A new GUID as its 16 bytes in the Windows layout (Data1..Data4).
struct GuidBytes {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
bool CreateGuid(GuidBytes& guid);
