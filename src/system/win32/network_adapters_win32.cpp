// The adapters from GetAdaptersInfo (iphlpapi from System32, loaded on first use) and the
// two registry tests of a physical adapter.
#include <windows.h>
// After windows.h:
#include <iphlpapi.h>

#include <string>
#include <vector>

#include "system/network_adapters.h"
#include "system/reg_key.h"
#include "system/win32/system_library.h"
#include "system/win32/win32_handles.h"

namespace {

// What the first GetAdaptersInfo call gets; a longer list asks for more.
constexpr ULONG kFirstBufferBytes = 648;
// Value buffers of the registry tests.
constexpr size_t kRegistryTextBytes = 260;
// Characteristics bit of an adapter on a physical bus (NCF_PHYSICAL).
constexpr uint32_t kPhysicalCharacteristic = 0x4;

constexpr char kNetworkKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
constexpr char kClassKey[] =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002bE10318}";

using GetAdaptersInfoFn = ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG);

// An adapter name stays one key name: no separator can lead elsewhere.
bool IsKeyName(const std::string& name) {
  return !name.empty() && name.find('\\') == std::string::npos;
}

}  // namespace

bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters) {
  adapters.clear();
  const win32::LibraryHandle library(win32::LoadSystemLibrary(L"iphlpapi.dll"));
  if (!library) return false;
  const auto getAdaptersInfo =
      win32::ProcAddress<GetAdaptersInfoFn>(library.get(), "GetAdaptersInfo");
  if (getAdaptersInfo == nullptr) return false;

  // 8-byte units keep the records aligned.
  ULONG size = kFirstBufferBytes;
  std::vector<unsigned long long> buffer((size + 7) / 8);
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (getAdaptersInfo(first, &size) == ERROR_BUFFER_OVERFLOW) {
    buffer.assign((size + 7) / 8, 0);
    first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  }
  // The second answer decides, whatever the first was.
  if (getAdaptersInfo(first, &size) != ERROR_SUCCESS) return false;

  for (const IP_ADAPTER_INFO* adapter = first; adapter != nullptr; adapter = adapter->Next) {
    NetworkAdapter entry;
    entry.name = adapter->AdapterName;
    // The identifier always takes six bytes, whatever the address length.
    entry.address.assign(adapter->Address, adapter->Address + 6);
    adapters.push_back(std::move(entry));
  }
  return true;
}

bool IsPhysicalByConnection(const std::string& adapterName) {
  if (!IsKeyName(adapterName)) return false;
  const std::string path = kNetworkKey + adapterName + "\\Connection";
  CMyRegKey key;
  std::string pnpInstanceId;
  if (!key.OpenForRead(RegRoot::kLocalMachine, path) ||
      !key.ReadString("PnpInstanceID", pnpInstanceId, kRegistryTextBytes)) {
    return false;
  }
  return pnpInstanceId.compare(0, 4, ";PCI") == 0;
}

bool IsPhysicalByClassKey(const std::string& adapterName) {
  CMyRegKey classKey;
  uint32_t count = 0;
  if (!classKey.OpenForRead(RegRoot::kLocalMachine, kClassKey) || !classKey.SubKeyCount(count)) {
    return false;
  }
  for (uint32_t index = 0; index < count; ++index) {
    std::string subKeyName;
    if (!classKey.SubKeyNameAt(index, subKeyName)) continue;
    const std::string path = std::string(kClassKey) + "\\" + subKeyName;
    CMyRegKey adapterKey;
    std::string instanceId;
    uint32_t characteristics = 0;
    if (adapterKey.OpenForRead(RegRoot::kLocalMachine, path) &&
        adapterKey.ReadString("NetCfgInstanceId", instanceId, kRegistryTextBytes) &&
        instanceId == adapterName && adapterKey.ReadNumber("Characteristics", characteristics) &&
        (characteristics & kPhysicalCharacteristic) != 0) {
      return true;
    }
  }
  return false;
}
