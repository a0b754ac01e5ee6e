// The download descriptor: the XML access class over any text, then the
// descriptor reader over the same document. What it read must be in the
// bounds the reader promises, and a tree that parsed must survive being
// written out and parsed again.
#include <cstdint>
#include <memory>
#include <string>

#include "download/descriptor.h"
#include "download/xml_parse.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Text(data, size);  // the reader stops at a NUL

  DownloadItem item;
  const DownloadError loaded = LoadDescriptorText(text.c_str(), item);
  if (loaded == DownloadError::NoError) {
    for (const MirrorRecord& mirror : item.mirrors) FUZZ_CHECK(mirror.url.size() < 1040);
  }

  std::shared_ptr<IXMLParse> xml;
  if (CreateXMLParse(xml) != kS_OK || !xml->LoadXmlText(text.c_str(), text.size())) return 0;
  std::string value;
  int32_t number = 0;
  uint32_t small = 0;
  uint64_t large = 0;
  double real = 0;
  for (const char* key :
       {"download.version", "download.size", "download.url.size", "download.url.item_0.value",
        "download.hash.item_1.value", "a.b", "x", ".", "download.", ".version"}) {
    xml->ReadString(key, value);
    xml->ReadInt(key, number);
    xml->ReadUInt32(key, small);
    xml->ReadUInt64(key, large);
    xml->ReadDouble(key, real);
  }
  xml->PutString("download.added.value", "x<&\"'>");
  xml->RemoveElement("download.url");
  std::string written;
  if (FormatXmlTree(xml->Root(), written)) {
    std::shared_ptr<IXMLParse> again;
    FUZZ_CHECK(CreateXMLParse(again) == kS_OK);
    FUZZ_CHECK(again->LoadXmlText(written.c_str(), written.size()));
  }
  return 0;
}
