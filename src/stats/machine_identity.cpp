/*
 * Derives a machine identity from network adapter addresses. It prefers the MACs of adapters
 * judged physical. Failing that, it takes those among the first three adapters whose MAC has no
 * virtual-machine prefix, and failing that, the first three adapters' MACs. The chosen MACs are
 * joined with ':' and sorted, so adapter order does not change the result. GetMachineId computes
 * the identity under a lock and keeps it for later calls.
 */
#include "stats/machine_identity.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "system/install_log.h"
#include "system/network_adapters.h"

namespace {

// MAC prefixes of virtual machines' network adapters.
constexpr const char* kVirtualAdapterPrefixes[] = {
    "00-05-69", "00-0C-29", "00-50-56", "00-1c-14", "00-1C-42",
    "00-03-FF", "00-0F-4B", "00-16-3E", "08-00-27",
};

constexpr size_t kFallbackAdapterCount = 3;

// Computed once; concurrent first callers wait for that computation.
std::mutex g_machineIdLock;
std::string g_machineId;

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void AppendEntry(std::string& list, const std::string& entry) {
  if (!list.empty()) list += ':';
  list += entry;
}

// The adapter list; logs the failure as the adapter query always has.
bool ReadAdapters(std::vector<NetworkAdapter>& adapters) {
  if (ListNetworkAdapters(adapters)) return true;
  WriteLog("failed to call GetAdaptersInfo\n");
  return false;
}

// The parts between ":" in ascending byte order.
std::string SortedEntries(const std::string& list) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = list.find(':'); at != std::string::npos; at = list.find(':', from)) {
    parts.push_back(list.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(list.substr(from));
  // A list without ':' (one entry or none) is returned unchanged.
  if (parts.size() < 2) return list;
  std::sort(parts.begin(), parts.end());
  std::string sorted;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) sorted += ':';
    sorted += parts[i];
  }
  return sorted;
}

std::string ComputeMachineId() {
  std::vector<NetworkAdapter> adapters;
  if (!ReadAdapters(adapters)) return std::string();

  std::string physical;
  std::string fallback;
  size_t index = 0;
  for (const NetworkAdapter& adapter : adapters) {
    const std::string mac = FormatMacText(adapter.address);
    // The index counts every adapter, so only the first three are candidates, and a virtual one
    // among them leaves fewer than three.
    if (index < kFallbackAdapterCount && !HasVirtualAdapterPrefix(mac)) AppendEntry(fallback, mac);
    ++index;
    if (IsPhysicalByConnection(adapter.name) || IsPhysicalByClassKey(adapter.name)) {
      AppendEntry(physical, mac);
    }
  }
  std::string id = physical;
  // FirstThreeMacs queries the adapters again and ignores prefixes; it is reached only when none
  // of the first three adapters qualified.
  if (id.empty()) id = !fallback.empty() ? fallback : FirstThreeMacs();
  return SortedEntries(id);
}

}  // namespace

std::string FormatMacText(const std::vector<uint8_t>& address) {
  uint8_t bytes[6] = {};
  // Shorter addresses are padded with zero bytes and longer ones cut, so the text always has 17
  // characters, such as 00-0c-29-ab-cd-ef.
  std::copy_n(address.begin(), std::min<size_t>(address.size(), 6), bytes);
  char text[18];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", bytes[0], bytes[1], bytes[2],
                bytes[3], bytes[4], bytes[5]);
  return text;
}

bool HasVirtualAdapterPrefix(const std::string& macText) {
  const std::string lower = LowerAscii(macText);
  for (const char* prefix : kVirtualAdapterPrefixes) {
    // Matching ignores case and finds the prefix anywhere in the text, not only at its start.
    if (lower.find(LowerAscii(prefix)) != std::string::npos) return true;
  }
  return false;
}

std::string FirstThreeMacs() {
  std::vector<NetworkAdapter> adapters;
  if (!ReadAdapters(adapters)) return std::string();
  std::string macs;
  for (size_t i = 0; i < adapters.size() && i < kFallbackAdapterCount; ++i) {
    AppendEntry(macs, FormatMacText(adapters[i].address));
  }
  return macs;
}

std::string GetMachineId() {
  std::lock_guard<std::mutex> hold(g_machineIdLock);
  // An empty result, as when the adapter query fails, is not kept, so the next call computes it
  // again.
  if (g_machineId.empty()) g_machineId = ComputeMachineId();
  return g_machineId;
}

void ForgetMachineIdForTesting() {
  std::lock_guard<std::mutex> hold(g_machineIdLock);
  g_machineId.clear();
}
