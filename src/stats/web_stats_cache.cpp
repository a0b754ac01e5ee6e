/*
 * Maps a client's cache folder to its cache file, then reads or writes that file's Base64 text
 * under one process-wide lock, so a load and a save never interleave. A load checks that the file
 * exists before it takes the lock.
 */
#include "stats/web_stats_cache.h"

#include <mutex>

#include "stats/web_stats_manager.h"
#include "system/file_io.h"
#include "system/text_convert.h"
#include "system/text_encoding.h"

namespace {

// One lock for the cache file of every client: a load never sees half a save.
std::mutex& CacheFileLock() {
  // Allocated once and never deleted, so the lock is never destroyed while a late load or save may
  // still take it.
  static std::mutex* const lock = new std::mutex;
  return *lock;
}

}  // namespace

std::string WebStatsCachePath(const std::string& cacheFolder) {
  return cacheFolder + kWebStatsCacheFileName;
}

bool LoadWebStatsCache(const std::string& path, std::string& resultText) {
  const std::wstring widePath = AnsiToWide(path);
  if (!FileExists(widePath)) return false;
  std::lock_guard<std::mutex> hold(CacheFileLock());
  std::string encoded;
  if (!ReadWholeFile(widePath, encoded)) return false;
  resultText = Base64Decode(encoded);
  return true;
}

bool SaveWebStatsCache(const std::string& path, const std::string& resultText) {
  std::lock_guard<std::mutex> hold(CacheFileLock());
  return WriteWholeFile(AnsiToWide(path), Base64Encode(resultText));
}
