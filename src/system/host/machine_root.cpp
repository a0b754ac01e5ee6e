// The machine root: an existing or new folder named by ORVANE_MACHINE_ROOT,
// or else a fresh temporary folder that this process made and removes when it
// exits. Either way the stand-in's folders are made in it when missing.
#include "system/host/machine_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

constexpr char kRootVariable[] = "ORVANE_MACHINE_ROOT";

// The user's and the machine's special folders of the stand-in.
constexpr const char* kStandardFolders[] = {
    "Documents", "Downloads", "Program Files",   "Program Files (x86)",
    "AppData",   "Programs",  "Common Programs", "Desktop",
};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

class RootHolder {
 public:
  RootHolder() {
    const char* named = std::getenv(kRootVariable);
    if (named != nullptr && named[0] != '\0') {
      std::error_code ignored;
      std::filesystem::create_directories(named, ignored);
      path_ = std::filesystem::absolute(named, ignored).lexically_normal().string();
      while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    } else {
      std::error_code ignored;
      std::string pattern =
          (std::filesystem::temp_directory_path(ignored) / "orvane-machine-XXXXXX").string();
      if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
        ownerPid_ = getpid();
      }
    }
    for (const char* folder : kStandardFolders) {
      mkdir((path_ + "/" + folder).c_str(), 0755);
    }
  }

  ~RootHolder() {
    // Only the process that made the temporary root removes it: a forked
    // child that exits must not take its parent's machine away.
    if (ownerPid_ != 0 && ownerPid_ == getpid()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }

  RootHolder(const RootHolder&) = delete;
  RootHolder& operator=(const RootHolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  pid_t ownerPid_ = 0;
};

}  // namespace

const std::string& MachineRoot() {
  // Destroyed at process exit, which removes a temporary root.
  static const RootHolder holder;
  return holder.Path();
}

std::string MachineFolder(const std::string& name) { return MachineRoot() + "/" + name; }

bool MachineSetting(const std::string& key, std::string& value) {
  // Read anew on every question, so a test may change the machine at any time.
  std::ifstream file(MachineRoot() + "/machine.ini");
  if (!file) return false;
  bool found = false;
  std::string line;
  while (std::getline(file, line)) {
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    const size_t equals = text.find('=');
    if (equals == std::string::npos || Trim(text.substr(0, equals)) != key) continue;
    value = Trim(text.substr(equals + 1));  // a later line overrides an earlier one
    found = true;
  }
  return found;
}
