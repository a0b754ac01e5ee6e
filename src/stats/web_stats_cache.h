// The web statistics client's cache file: its result text in standard Base64
// (no line breaks), at WebStatsConfig::cacheFolder + kWebStatsCacheFileName.
// Loads and saves of every client in the process take one lock.
#pragma once
#include <string>

// Plain concatenation: the folder text carries its own separator.
std::string WebStatsCachePath(const std::string& cacheFolder);

// The decoded content of the file at `path`; false, with `resultText` left
// as it was, when the file is missing or cannot be read.
bool LoadWebStatsCache(const std::string& path, std::string& resultText);

// Writes the Base64 of `resultText`, replacing the file; false when it
// cannot be written.
bool SaveWebStatsCache(const std::string& path, const std::string& resultText);
