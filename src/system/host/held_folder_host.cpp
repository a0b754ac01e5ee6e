// The held folder on the host: a descriptor of the folder, opened without
// following a link at its name.
#include <fcntl.h>
#include <unistd.h>

#include "system/held_folder.h"
#include "system/text_convert.h"

std::unique_ptr<HeldFolder> HeldFolder::Open(const std::wstring& path) {
  const int descriptor =
      open(WideToAnsi(path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  return std::unique_ptr<HeldFolder>(new HeldFolder(descriptor));
}

HeldFolder::~HeldFolder() { close(static_cast<int>(native_)); }
