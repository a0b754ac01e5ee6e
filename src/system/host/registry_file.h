// The host's registry: keys and values kept in "<root>/registry.reg" (see
// system/reg_key.h for the layout). Every operation reads the file, applies
// its change and writes the file back whole, under a process-wide lock and a
// lock file, so threads and processes sharing a machine root see each
// other's changes. Key paths are full ("HKEY_LOCAL_MACHINE\\SOFTWARE\\...").
// Not for use outside src/system/host and its tests.
#pragma once
#include <cstdint>
#include <string>

namespace hostreg {

struct Value {
  std::string name;
  bool isNumber = false;
  std::string text;
  uint32_t number = 0;
};

// The path with empty components dropped ("A\\\\B\\" is "A\\B").
std::string NormalizeKeyPath(const std::string& path);

bool KeyExists(const std::string& path);
// Creates the key and every missing parent.
bool CreateKey(const std::string& path);
// Deletes a key without sub-keys; false when it is missing or has some.
bool DeleteKey(const std::string& path);
// False when the key is missing.
bool SetValue(const std::string& path, const Value& value);
bool GetValue(const std::string& path, const std::string& name, Value& value);
bool DeleteValue(const std::string& path, const std::string& name);
// Values in the order they were first written; sub-keys in alphabetical
// order (case-insensitive), as the registry enumerates them.
bool ValueNameAt(const std::string& path, uint32_t index, std::string& name);
bool SubKeyNameAt(const std::string& path, uint32_t index, std::string& name);
bool SubKeyCount(const std::string& path, uint32_t& count);

// Path of the registry file.
std::string RegistryFilePath();

}  // namespace hostreg
