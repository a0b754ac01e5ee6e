// Wide paths as std::filesystem paths: UTF-16 as it is on Windows, UTF-8 on
// the host (the encoding of the host's file names, see text_convert.h).
#pragma once
#include <filesystem>
#include <string>

#include "system/text_convert.h"

inline std::filesystem::path ToFsPath(const std::wstring& path) {
#ifdef _WIN32
  return std::filesystem::path(path);
#else
  return std::filesystem::path(WideToAnsi(path));
#endif
}

inline std::wstring FromFsPath(const std::filesystem::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  return AnsiToWide(path.string());
#endif
}
