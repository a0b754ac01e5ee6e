// The host's adapters: the interfaces of a sysfs "class/net" folder.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "system/host/machine_root.h"
#include "system/network_adapters.h"

namespace fs = std::filesystem;

namespace {

// Lists the host's network adapters by walking a sysfs net class folder (a fake one under the
// machine root when present), skipping loopback interfaces and those without a well-formed MAC
// address, and ordering the rest by interface index, then name. Both physical checks look at an
// interface's "device" link: one asks whether the resolved path has a component starting with
// "pci", the other only whether the link exists.
constexpr long kLoopbackType = 772;  // ARPHRD_LOOPBACK

// A fake tree in the machine root takes the place of the real one.
fs::path NetClassFolder() {
  std::error_code error;
  const fs::path fake = fs::path(MachineRoot()) / "sys" / "class" / "net";
  // The fake tree wins only when it is a folder; an error during the check falls back to the real
  // sysfs path.
  if (fs::is_directory(fake, error)) return fake;
  return "/sys/class/net";
}

// An interface name that stays one entry inside the folder.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool ReadFirstLine(const fs::path& path, std::string& line) {
  std::ifstream file(path);
  return file.is_open() && static_cast<bool>(std::getline(file, line));
}

bool ReadNumber(const fs::path& path, long& value) {
  std::string line;
  if (!ReadFirstLine(path, line) || line.empty()) return false;
  char* end = nullptr;
  value = std::strtol(line.c_str(), &end, 10);
  // Success needs only some leading digits to be consumed, so "3x" reads as 3.
  return end != line.c_str();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "aa:bb:cc:dd:ee:ff" exactly.
bool ParseMac(const std::string& text, std::vector<uint8_t>& bytes) {
  // 17 characters are six two-digit hex pairs plus five colons; "00:1a:2b:3c:4d:5e" gives bytes
  // 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, with hex case free.
  if (text.size() != 17) return false;
  bytes.clear();
  for (size_t i = 0; i < 6; ++i) {
    const int high = HexDigit(text[i * 3]);
    const int low = HexDigit(text[i * 3 + 1]);
    // Only the first five pairs need a colon after them, since the last pair ends the text.
    if (high < 0 || low < 0 || (i < 5 && text[i * 3 + 2] != ':')) return false;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

// The interface's "device" link, when it has one.
bool DevicePath(const std::string& adapterName, fs::path& device) {
  if (!IsPlainName(adapterName)) return false;
  std::error_code error;
  device = NetClassFolder() / adapterName / "device";
  return fs::exists(device, error);
}

}  // namespace

bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters) {
  adapters.clear();
  std::error_code error;
  fs::directory_iterator entries(NetClassFolder(), error);
  if (error) return false;
  std::vector<std::pair<long, NetworkAdapter>> found;
  for (const fs::directory_entry& entry : entries) {
    const fs::path folder = entry.path();
    NetworkAdapter adapter;
    adapter.name = folder.filename().string();
    long type = 0;
    // An unreadable type keeps the entry; only a readable loopback type skips it.
    if (ReadNumber(folder / "type", type) && type == kLoopbackType) continue;
    std::string macText;
    if (!ReadFirstLine(folder / "address", macText) || !ParseMac(macText, adapter.address)) {
      continue;
    }
    // An interface without a readable ifindex sorts after every indexed one, then by name among
    // its kind.
    long index = std::numeric_limits<long>::max();
    ReadNumber(folder / "ifindex", index);
    found.emplace_back(index, std::move(adapter));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
  });
  for (auto& item : found) adapters.push_back(std::move(item.second));
  return true;
}

bool IsPhysicalByConnection(const std::string& adapterName) {
  fs::path device;
  if (!DevicePath(adapterName, device)) return false;
  std::error_code error;
  // canonical follows the link to its real location, so a device under
  // "/sys/devices/pci0000:00/..." matches through its "pci0000:00" component.
  const fs::path resolved = fs::canonical(device, error);
  if (error) return false;
  for (const fs::path& part : resolved) {
    if (part.string().rfind("pci", 0) == 0) return true;
  }
  return false;
}

// Any existing device link counts, whatever bus it resolves to.
bool IsPhysicalByClassKey(const std::string& adapterName) {
  fs::path device;
  return DevicePath(adapterName, device);
}
