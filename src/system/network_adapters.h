// The computer's network adapters as the machine identifier needs them.
//
// Windows: GetAdaptersInfo, and the two registry tests of a physical adapter
// under HKEY_LOCAL_MACHINE (opened for reading only).
// Host: the interfaces of /sys/class/net, or of "<machine root>/sys/class/net"
// when that folder exists (tests build a fake one there). Loopback (type
// 772) and interfaces without a six-byte address are left out; the order is
// that of "ifindex". An interface whose "device" link resolves below a PCI
// bus (a path component starting with "pci") counts as physical by
// connection; one that has a "device" link at all, as physical by class.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct NetworkAdapter {
  // Windows: the braced GUID text GetAdaptersInfo gives; host: the interface.
  std::string name;
  // The hardware address bytes (six for Ethernet).
  std::vector<uint8_t> address;
};

// The adapters in the system's list order. False (logged by the caller) when
// the list cannot be read.
bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters);

// Windows: the adapter's connection key has a "PnpInstanceID" that begins
// with ";PCI".
bool IsPhysicalByConnection(const std::string& adapterName);
// Windows: a subkey of the network adapter class key names the adapter in
// "NetCfgInstanceId" and has bit 0x4 (physical) in "Characteristics".
bool IsPhysicalByClassKey(const std::string& adapterName);
