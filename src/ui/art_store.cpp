/*
 * Loads and caches decoded pictures under one mutex, keyed by (id, scale), so each resource is
 * read and decoded at most once per process, failures included.
 */
#include "ui/art_store.h"

#include <string>

#include "system/resource_loader.h"

const DecodedPicture* ArtStore::Find(int id, int scalePercent) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto key = std::make_pair(id, scalePercent);
  const auto found = pictures_.find(key);
  if (found != pictures_.end()) return found->second.get();
  std::unique_ptr<DecodedPicture> picture;
  std::string bytes;
  // The resource type follows the asked scale: 200 looks for "ART200".
  const std::wstring type = L"ART" + std::to_wstring(scalePercent);
  if (LoadTextResource(id, type.c_str(), bytes)) {
    // The loader appends a NUL that is not part of the resource.
    auto decoded = std::make_unique<DecodedPicture>();
    if (DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 1, *decoded)) {
      picture = std::move(decoded);
    }
  }
  // A failed load or decode is stored as null, so later calls answer null without retrying.
  return pictures_.emplace(key, std::move(picture)).first->second.get();
}

ArtStore& Artwork() {
  static ArtStore store;
  return store;
}
