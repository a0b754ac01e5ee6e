// The archive-entry name check over any UTF-16 name: a name it accepts must
// split into parts that stay below the unpack folder on Windows and on the
// host alike.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "install/archive_entry_name.h"

namespace {

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

// Windows' reading of a name: trailing dots and blanks go, the device test
// looks at the part before the first dot with its blanks trimmed.
void CheckPart(const std::wstring& part) {
  FUZZ_CHECK(!part.empty());
  FUZZ_CHECK(part.find_first_of(L"/\\:") == std::wstring::npos);
  FUZZ_CHECK(part.find_first_not_of(L". ") != std::wstring::npos);
  std::wstring stem = part.substr(0, part.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  stem = Upper(stem);
  for (const wchar_t* device : {L"CON", L"NUL", L"AUX", L"PRN"}) FUZZ_CHECK(stem != device);
  if (stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0)) {
    FUZZ_CHECK(!(stem[3] >= L'0' && stem[3] <= L'9'));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring name = fuzz::WideUnits(data, size);
  std::vector<std::wstring> parts = {L"stale"};
  if (!SplitArchiveEntryName(name, parts)) {
    FUZZ_CHECK(parts.empty());
    return 0;
  }
  FUZZ_CHECK(!parts.empty());
  std::wstring joined;
  for (const std::wstring& part : parts) {
    CheckPart(part);
    joined += part;
  }
  // Nothing but separators was dropped.
  std::wstring kept;
  for (wchar_t c : name) {
    if (c != L'/' && c != L'\\') kept.push_back(c);
  }
  FUZZ_CHECK(kept == joined);
  return 0;
}
