// Resources of the running executable through the Windows resource calls.
#include <windows.h>

#include <string>

#include "system/resource_loader.h"

bool LoadTextResource(int id, const wchar_t* type, std::string& bytes) {
  if (type == nullptr) return false;
  HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (resource == nullptr) return false;
  const DWORD size = SizeofResource(nullptr, resource);
  if (size == 0) return false;
  // Resource memory belongs to the module and needs no release.
  HGLOBAL loaded = LoadResource(nullptr, resource);
  if (loaded == nullptr) return false;
  const void* data = LockResource(loaded);
  if (data == nullptr) return false;
  std::string content(static_cast<const char*>(data), size);
  content.push_back('\0');
  bytes.swap(content);
  return true;
}
