/*
 * Turns descriptor XML into a DownloadItem. The text and file loaders each make a parser, load it,
 * and pass it to LoadDescriptor, which clears the descriptor's fields first and then reads the
 * keys in order, stopping at the first failure.
 */
#include "download/descriptor.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Key texts are formatted into a buffer of this size.
constexpr size_t kKeyBufferSize = 128;

// For example, ItemKey("url", 2) gives "download.url.item_2.value".
std::string ItemKey(const char* list, int32_t index) {
  char key[kKeyBufferSize];
  std::snprintf(key, sizeof key, "download.%s.item_%d.value", list, static_cast<int>(index));
  return key;
}

}  // namespace

DownloadError LoadDescriptor(IXMLParse& xml, DownloadItem& item) {
  item.size = 0;
  item.mirrors = {};
  item.wholeDigest.clear();
  item.blockDigests.clear();

  int32_t version = 0;
  if (!xml.ReadInt("download.version", version)) return DownloadError::ConfigLoadVersionError;
  if (version > kDescriptorVersion) return DownloadError::NeedUpdateDownload;

  // A negative size is no length (zero-extended it would read as nearly 4 GiB).
  if (!xml.ReadInt("download.size", item.size) || item.size < 0)
    return DownloadError::ConfigLoadFileSizeError;

  int32_t urlCount = 0;
  if (!xml.ReadInt("download.url.size", urlCount)) return DownloadError::ConfigLoadUrlSizeError;
  // Any count past kMaxMirrors is ignored, so a count of 12 reads items 0..9. A zero or negative
  // count reads none and still succeeds.
  for (int32_t i = 0; i < urlCount && static_cast<size_t>(i) < kMaxMirrors; ++i) {
    MirrorRecord& mirror = item.mirrors[i];
    if (!xml.ReadString(ItemKey("url", i), mirror.url) || mirror.url.size() > kMaxMirrorUrlLength) {
      // The failing slot goes back to default, so it reads as unused. Mirrors already read stay
      // enabled.
      mirror = MirrorRecord();
      return DownloadError::ConfigLoadUrlError;
    }
    mirror.enabled = true;
  }

  int32_t hashCount = 0;
  if (!xml.ReadInt("download.hash.size", hashCount)) return DownloadError::ConfigLoadHashSizeError;
  // A count of 3 gives the whole digest plus two block digests. A count of 0 leaves wholeDigest
  // empty.
  for (int32_t j = 0; j < hashCount; ++j) {
    std::string digest;
    if (!xml.ReadString(ItemKey("hash", j), digest)) return DownloadError::ConfigLoadHashError;
    if (j == 0) {
      item.wholeDigest.swap(digest);
    } else {
      item.blockDigests.push_back(std::move(digest));
    }
  }
  return DownloadError::NoError;
}

DownloadError LoadDescriptorText(const char* text, DownloadItem& item) {
  std::shared_ptr<IXMLParse> xml;
  if (CreateXMLParse(xml) != kS_OK || !xml) return DownloadError::ConfigLoadError;
  // A null text is passed with length 0 rather than measured.
  if (!xml->LoadXmlText(text, text != nullptr ? std::strlen(text) : 0))
    return DownloadError::ConfigLoadError;
  return LoadDescriptor(*xml, item);
}

DownloadError LoadDescriptorFile(const std::wstring& path, DownloadItem& item) {
  std::shared_ptr<IXMLParse> xml;
  if (CreateXMLParse(xml) != kS_OK || !xml) return DownloadError::ConfigLoadError;
  if (!xml->LoadXmlFile(path)) return DownloadError::ConfigLoadError;
  return LoadDescriptor(*xml, item);
}
