/*
 * Stores each request's files as a numbered subfolder, written under a .partial- name and renamed
 * when complete. Also builds a record's head text and picks restricted file names for the files
 * inside it.
 */
#include "record_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

bool RecordFolder::Prepare(std::string& error) {
  std::error_code code;
  fs::create_directories(folder_, code);
  if (!fs::is_directory(folder_, code)) {
    error = "cannot use the folder " + folder_;
    return false;
  }
  return true;
}

uint64_t RecordFolder::Store(const Files& files) {
  // next_ is atomic, so concurrent Store calls draw distinct numbers; a number whose folder
  // already exists is skipped, for up to 10000 tries.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const uint64_t number = ++next_;
    char name[32];
    // Numbers are padded to four digits: 7 becomes 0007, while 12345 stays 12345.
    std::snprintf(name, sizeof name, "%04llu", static_cast<unsigned long long>(number));
    const fs::path final = fs::path(folder_) / name;
    std::error_code code;
    if (fs::exists(final, code)) continue;  // left by an earlier run
    const fs::path temporary = fs::path(folder_) / (std::string(".partial-") + name);
    // A leftover temporary folder with this name is cleared before it is reused.
    fs::remove_all(temporary, code);
    if (!fs::create_directory(temporary, code)) return 0;
    bool written = true;
    for (const auto& file : files) {
      std::ofstream out(temporary / file.first, std::ios::binary);
      out.write(file.second.data(), static_cast<std::streamsize>(file.second.size()));
      written = written && out.good();
    }
    if (!written) {
      fs::remove_all(temporary, code);
      return 0;
    }
    fs::rename(temporary, final, code);
    // If the rename fails, the partial folder is removed and the next number is tried.
    if (!code) return number;
    fs::remove_all(temporary, code);
  }
  return 0;
}

std::string RecordFolder::HeadText(const HttpRequest& request) {
  std::string text = request.method + " " + request.target + " " + request.version + "\n";
  for (const auto& header : request.headers) text += header.first + ": " + header.second + "\n";
  return text;
}

std::string RecordFolder::SafeFileName(const std::string& wanted, const std::string& fallback,
                                       const Files& taken) {
  // A leading '.' is refused, so "." and ".." fall back, and "../x" fails both that test and the
  // character test.
  bool safe = !wanted.empty() && wanted.size() <= 64 && wanted[0] != '.';
  for (char c : wanted) {
    safe = safe && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.');
  }
  std::string name = safe ? wanted : fallback;
  auto isTaken = [&taken](const std::string& candidate) {
    for (const auto& file : taken) {
      if (file.first == candidate) return true;
    }
    return false;
  };
  // A safe name that is taken gives way to the fallback: "data" taken, with fallback "file", gives
  // "file", or "file_" if that is taken too.
  if (safe && isTaken(name)) name = fallback;
  while (isTaken(name)) name += '_';
  return name;
}
