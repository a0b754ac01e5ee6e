// Resources on the host: files in the machine root's "resources" folder.
#include <string>

#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/resource_loader.h"
#include "system/text_convert.h"

// Reads "<root>/resources/<id>.<type in lower case>": id 101 with type L"HTML" reads
// resources/101.html. An empty file counts as missing. A NUL is appended, so the bytes end as a C
// string.
bool LoadTextResource(int id, const wchar_t* type, std::string& bytes) {
  if (type == nullptr || *type == L'\0') return false;
  const std::string path =
      MachineRoot() + "/resources/" + std::to_string(id) + "." + WideToAnsi(LowerWide(type));
  std::string content;
  if (!ReadWholeFile(AnsiToWide(path), content) || content.empty()) return false;
  content.push_back('\0');
  bytes.swap(content);
  return true;
}
