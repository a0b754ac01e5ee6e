// The host's search: the folder's entries through fnmatch, without regard to
// case as on Windows, sorted by name for a stable order.
#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <memory>

#include "system/file_search.h"
#include "system/text_convert.h"

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

bool FindMatchingFiles(const std::wstring& folder, const std::wstring& pattern,
                       std::vector<std::wstring>& names) {
  names.clear();
  const std::string path = WideToAnsi(folder.empty() ? L"." : folder);
  const std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return false;
  const std::string narrowPattern = WideToAnsi(pattern);
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (fnmatch(narrowPattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
      names.push_back(AnsiToWide(name));
    }
  }
  std::sort(names.begin(), names.end());
  return true;
}
