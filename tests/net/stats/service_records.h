// Reading what the stand-in services of orvane-mirror stored: one folder
// per request (0001, 0002, ...) with a "head", the form's "manifest" and one
// file per part (statistics) or the "body" (user information).
#pragma once
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace stats_test {

// One form part as the manifest lists it.
struct StoredPart {
  std::string name;
  std::string fileName;  // "-" when the part had none
  std::string type;      // "-" when the part had none
  size_t size = 0;
  std::string data;  // the bytes of the stored file
};

struct StoredRequest {
  std::string head;                          // request line and headers
  std::vector<StoredPart> parts;             // in the order they were sent
  std::map<std::string, std::string> files;  // every file of the record by name

  const StoredPart* Part(const std::string& name) const {
    for (const StoredPart& part : parts) {
      if (part.name == name) return &part;
    }
    return nullptr;
  }
  std::vector<std::string> PartNames() const {
    std::vector<std::string> names;
    for (const StoredPart& part : parts) names.push_back(part.name);
    return names;
  }
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The complete records in `folder`, in arrival order.
inline std::vector<StoredRequest> ReadRecords(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> names;
  std::error_code code;
  for (const auto& entry : fs::directory_iterator(folder, code)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && name[0] != '.') names.push_back(entry.path());
  }
  std::sort(names.begin(), names.end());
  std::vector<StoredRequest> records;
  for (const fs::path& path : names) {
    StoredRequest record;
    for (const auto& file : fs::directory_iterator(path, code)) {
      record.files[file.path().filename().string()] = ReadWholeFile(file.path());
    }
    record.head = record.files["head"];
    std::istringstream manifest(record.files["manifest"]);
    for (std::string line; std::getline(manifest, line);) {
      std::istringstream fields(line);
      StoredPart part;
      std::string size, stored;
      std::getline(fields, part.name, '\t');
      std::getline(fields, part.fileName, '\t');
      std::getline(fields, part.type, '\t');
      std::getline(fields, size, '\t');
      std::getline(fields, stored, '\t');
      part.size = static_cast<size_t>(std::stoull(size));
      part.data = record.files[stored];
      record.parts.push_back(part);
    }
    records.push_back(record);
  }
  return records;
}

// Waits until `folder` holds at least `count` records (or `timeout` passes).
inline std::vector<StoredRequest> WaitForRecords(
    const std::string& folder, size_t count,
    std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<StoredRequest> records = ReadRecords(folder);
  while (records.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    records = ReadRecords(folder);
  }
  return records;
}

}  // namespace stats_test
