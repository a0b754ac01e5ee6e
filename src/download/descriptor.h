// The download descriptor: reads the XML document that gives the installer's
// size, its mirrors and its MD5 digests into a DownloadItem.
//
//   <download version="1" size="..." name="...">
//     <url size="n"><item_0 value="http://..."/>...</url>
//     <hash size="1+blocks"><item_0 value="WHOLE MD5"/><item_1 value="BLOCK 0 MD5"/>...</hash>
//   </download>
#pragma once
#include <string>

#include "download/download_types.h"
#include "download/error_codes.h"
#include "download/xml_parse.h"

// The descriptor format this reader understands; a higher version needs a
// newer setup.
constexpr int32_t kDescriptorVersion = 1;

// Reads a parsed descriptor into `item`, in this order, stopping at the first
// failure with its code:
//   download.version          ConfigLoadVersionError; 2 or more NeedUpdateDownload
//   download.size             ConfigLoadFileSizeError (also a negative size)
//   download.url.size         ConfigLoadUrlSizeError
//   url items 0..min(size,10) ConfigLoadUrlError (also a URL of 1040 bytes or more)
//   download.hash.size        ConfigLoadHashSizeError
//   hash items 0..size-1      ConfigLoadHashError
// Hash item 0 is the whole-file digest, later items the block digests. The
// fields the descriptor gives (size, mirrors, digests) are reset first; the
// target path and the thread count are left alone. NoError on success.
DownloadError LoadDescriptor(IXMLParse& xml, DownloadItem& item);

// Parses `text` (up to its first NUL) and reads it. ConfigLoadError when no
// parser can be made or the text does not parse.
DownloadError LoadDescriptorText(const char* text, DownloadItem& item);
// The same for a descriptor file.
DownloadError LoadDescriptorFile(const std::wstring& path, DownloadItem& item);
