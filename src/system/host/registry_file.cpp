/*
 * Keeps an emulated registry as a REGEDIT4-style text file under the machine root. Each public
 * function takes a RegistryLock, which is a process-wide mutex plus an flock on a separate lock
 * file. It then loads the whole file into a flat vector of keys and works on that copy. Changes
 * are saved whole through a temporary file renamed over the original. Keys are stored under their
 * full normalized paths and matched ASCII case-insensitively, and sub-keys are found by path
 * prefix rather than by nesting. The two roots are never written as sections, yet they always
 * count as existing.
 */
#include "system/host/registry_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "system/host/machine_root.h"

namespace hostreg {
namespace {

// The roots exist without any section in the file: Exists reports them and DeleteKey refuses them.
constexpr const char* kRoots[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"};

// One section of the file: path is the full normalized path, values keep the order in which they
// were read.
struct Key {
  std::string path;
  std::vector<Value> values;
};

using Registry = std::vector<Key>;

// Serializes the threads of this process; RegistryLock takes it before the file lock.
std::mutex g_registryLock;

// ASCII only: other bytes are unchanged, so names that differ in non-ASCII letters never match.
std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

bool IsRoot(const std::string& path) {
  for (const char* root : kRoots) {
    if (SameName(path, root)) return true;
  }
  return false;
}

// "A\B\C" gives "A\B", and "A" gives an empty string, which ends CreateKey's upward walk.
std::string ParentOf(const std::string& path) {
  const size_t cut = path.rfind('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Texts are stored as a registry export writes them: backslash and quote
// escaped; a line feed, which the export cannot hold, as "\n".
std::string Quote(const std::string& text) {
  // A quote inside becomes \" and a backslash \\, so a"b is written as "a\"b".
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

// Reads a quoted text starting at `at` (on the opening quote); `at` ends
// behind the closing quote.
bool Unquote(const std::string& line, size_t& at, std::string& text) {
  if (at >= line.size() || line[at] != '"') return false;
  text.clear();
  for (++at; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      ++at;
      return true;
    }
    if (c == '\\' && at + 1 < line.size()) {
      const char next = line[++at];
      text.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next);
    } else {
      text.push_back(c);
    }
  }
  // Reaching the end without a closing quote fails, and Load skips the line.
  return false;
}

Registry Load() {
  Registry registry;
  // A missing file gives an empty stream, so a new machine root holds only the roots.
  std::ifstream file(RegistryFilePath(), std::ios::binary);
  std::string line;
  Key* current = nullptr;
  while (std::getline(file, line)) {
    // Dropping a trailing carriage return lets files with CRLF line ends read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      registry.push_back(Key{NormalizeKeyPath(line.substr(1, line.size() - 2)), {}});
      // The pointer is taken again after each push_back, since growing the vector may move the
      // keys already in it.
      current = &registry.back();
      continue;
    }
    // Lines before the first section, and any line not starting with a quote, such as the REGEDIT4
    // header, are skipped.
    if (current == nullptr || line.front() != '"') continue;
    size_t at = 0;
    Value value;
    // A line that fails to parse is dropped on its own; the rest of the file still loads.
    if (!Unquote(line, at, value.name) || at >= line.size() || line[at] != '=') continue;
    ++at;
    if (line.compare(at, 6, "dword:") == 0) {
      value.isNumber = true;
      // Parsed as hex up to the first non-hex character: "dword:0000002a" gives 42.
      value.number = static_cast<uint32_t>(std::strtoul(line.c_str() + at + 6, nullptr, 16));
    } else if (!Unquote(line, at, value.text)) {
      continue;
    }
    current->values.push_back(value);
  }
  return registry;
}

bool Save(const Registry& registry) {
  std::ostringstream out;
  // The header is written first, and each section follows a blank line.
  out << "REGEDIT4\n";
  for (const Key& key : registry) {
    out << "\n[" << key.path << "]\n";
    for (const Value& value : key.values) {
      out << Quote(value.name) << '=';
      if (value.isNumber) {
        char hex[16];
        // Eight hex digits: 42 is written as dword:0000002a, 15 characters with the NUL, inside
        // the 16-byte buffer.
        std::snprintf(hex, sizeof hex, "dword:%08x", value.number);
        out << hex << '\n';
      } else {
        out << Quote(value.text) << '\n';
      }
    }
  }
  // Written beside and renamed over, so a reader never sees half a file.
  const std::string path = RegistryFilePath();
  // The process id keeps the temporary files of processes sharing a machine root apart.
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    // A failed write returns before the rename, so registry.reg keeps its previous contents.
    if (!file.flush()) return false;
  }
  // rename replaces the file in one step, so a reader sees the old or the new registry.
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The first key whose path matches case-insensitively; a linear scan.
Key* Find(Registry& registry, const std::string& path) {
  for (Key& key : registry) {
    if (SameName(key.path, path)) return &key;
  }
  return nullptr;
}

bool Exists(Registry& registry, const std::string& path) {
  return IsRoot(path) || Find(registry, path) != nullptr;
}

// Holds the process-wide lock and the machine root's lock file.
class RegistryLock {
 public:
  RegistryLock() : hold_(g_registryLock) {
    // A separate lock file is needed because Save replaces registry.reg by rename, and a lock held
    // on the replaced file would not cover the new one.
    fd_ = open((MachineRoot() + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // When the lock file cannot be opened, only the mutex is held.
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~RegistryLock() {
    // hold_ is destroyed after this body runs, so the file lock is released before the mutex.
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;

 private:
  std::lock_guard<std::mutex> hold_;
  int fd_ = -1;
};

// Direct children only: under "HKEY_CURRENT_USER\A", a key "…\A\B" yields "B" and "…\A\B\C" is
// skipped. The names keep their stored spelling.
std::vector<std::string> SubKeysOf(const Registry& registry, const std::string& path) {
  std::vector<std::string> names;
  const std::string prefix = Lower(path) + "\\";
  for (const Key& key : registry) {
    const std::string lower = Lower(key.path);
    if (lower.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = key.path.substr(prefix.size());
    if (!rest.empty() && rest.find('\\') == std::string::npos) names.push_back(rest);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  return names;
}

}  // namespace

std::string RegistryFilePath() { return MachineRoot() + "/registry.reg"; }

std::string NormalizeKeyPath(const std::string& path) {
  std::string normal;
  size_t start = 0;
  // Running while start equals size handles the text after the last backslash: "\A\\B\" gives
  // "A\B".
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      if (!normal.empty()) normal.push_back('\\');
      normal.append(path, start, end - start);
    }
    start = end + 1;
  }
  return normal;
}

bool KeyExists(const std::string& path) {
  const RegistryLock lock;
  Registry registry = Load();
  return Exists(registry, NormalizeKeyPath(path));
}

bool CreateKey(const std::string& rawPath) {
  const std::string path = NormalizeKeyPath(rawPath);
  const RegistryLock lock;
  Registry registry = Load();
  // The missing parents first, from the root down.
  std::vector<std::string> missing;
  // Walks up until an existing ancestor. For "HKEY_CURRENT_USER\A\B" with neither key present,
  // missing is ["HKEY_CURRENT_USER\A\B", "HKEY_CURRENT_USER\A"].
  for (std::string at = path; !at.empty() && !Exists(registry, at); at = ParentOf(at)) {
    missing.push_back(at);
  }
  // An existing key succeeds without rewriting the file.
  if (missing.empty()) return true;
  // "FOO\BAR" walks up to "FOO", whose parent is empty and not a root, so nothing is created.
  if (!Exists(registry, ParentOf(missing.back()))) return false;  // not below a root
  // Parents are pushed before children, keeping the caller's spelling.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) registry.push_back(Key{*it, {}});
  return Save(registry);
}

bool DeleteKey(const std::string& rawPath) {
  const std::string path = NormalizeKeyPath(rawPath);
  const RegistryLock lock;
  Registry registry = Load();
  // Roots and missing keys fail without touching the file.
  if (IsRoot(path) || Find(registry, path) == nullptr) return false;
  if (!SubKeysOf(registry, path).empty()) return false;
  // Removes every section with this path, duplicates included.
  registry.erase(std::remove_if(registry.begin(), registry.end(),
                                [&](const Key& key) { return SameName(key.path, path); }),
                 registry.end());
  return Save(registry);
}

bool SetValue(const std::string& path, const Value& value) {
  const RegistryLock lock;
  Registry registry = Load();
  Key* key = Find(registry, NormalizeKeyPath(path));
  // A missing key fails and nothing is saved.
  if (key == nullptr) return false;
  for (Value& existing : key->values) {
    if (SameName(existing.name, value.name)) {
      // A value written again keeps its place and its first name's spelling.
      const std::string name = existing.name;
      existing = value;
      existing.name = name;
      return Save(registry);
    }
  }
  // A new name goes last, which gives ValueNameAt its first-write order.
  key->values.push_back(value);
  return Save(registry);
}

bool GetValue(const std::string& path, const std::string& name, Value& value) {
  const RegistryLock lock;
  Registry registry = Load();
  Key* key = Find(registry, NormalizeKeyPath(path));
  if (key == nullptr) return false;
  for (const Value& existing : key->values) {
    if (SameName(existing.name, name)) {
      // The whole value is copied; the caller tells text from number by isNumber.
      value = existing;
      return true;
    }
  }
  return false;
}

bool DeleteValue(const std::string& path, const std::string& name) {
  const RegistryLock lock;
  Registry registry = Load();
  Key* key = Find(registry, NormalizeKeyPath(path));
  if (key == nullptr) return false;
  const size_t before = key->values.size();
  key->values.erase(std::remove_if(key->values.begin(), key->values.end(),
                                   [&](const Value& value) { return SameName(value.name, name); }),
                    key->values.end());
  // When no name matched, the result is false and the file is not rewritten.
  return key->values.size() != before && Save(registry);
}

bool ValueNameAt(const std::string& path, uint32_t index, std::string& name) {
  const RegistryLock lock;
  Registry registry = Load();
  Key* key = Find(registry, NormalizeKeyPath(path));
  if (key == nullptr || index >= key->values.size()) return false;
  name = key->values[index].name;
  return true;
}

bool SubKeyNameAt(const std::string& path, uint32_t index, std::string& name) {
  const RegistryLock lock;
  Registry registry = Load();
  const std::string normal = NormalizeKeyPath(path);
  // Checked first so that a missing key fails instead of enumerating nothing; roots count as
  // existing, so a root lists its top-level keys.
  if (!Exists(registry, normal)) return false;
  const std::vector<std::string> names = SubKeysOf(registry, normal);
  if (index >= names.size()) return false;
  name = names[index];
  return true;
}

bool SubKeyCount(const std::string& path, uint32_t& count) {
  const RegistryLock lock;
  Registry registry = Load();
  const std::string normal = NormalizeKeyPath(path);
  if (!Exists(registry, normal)) return false;
  // Each call reloads and re-sorts, so a count taken earlier can differ from what later
  // SubKeyNameAt calls see.
  count = static_cast<uint32_t>(SubKeysOf(registry, normal).size());
  return true;
}

}  // namespace hostreg
