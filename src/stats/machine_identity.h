// The machine identifier: the MAC addresses of the computer's network
// adapters as "%02x-%02x-%02x-%02x-%02x-%02x" texts, several joined by ":"
// in ascending order, e.g. "00-1a-2b-3c-4d-5e:08-60-6e-11-22-33".
//
// Physical adapters (system/network_adapters.h) give the identifier; without
// any, the first three adapters that are not known virtual-machine adapters;
// without those, the first three adapters whatever they are.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Computed on the first call that finds it (thread-safe: concurrent first
// callers wait for one computation) and then the same for the process. A
// failed adapter query gives the empty text and is tried again next time.
std::string GetMachineId();

// The MACs of the first three adapters in list order, joined by ":", without
// any exclusion; empty when the adapter list cannot be read.
std::string FirstThreeMacs();

// "%02x-%02x-%02x-%02x-%02x-%02x" of the first six bytes; missing bytes
// count as 0.
std::string FormatMacText(const std::vector<uint8_t>& address);

// True when `macText` holds the prefix of a virtual machine's network
// adapter, compared without regard to case.
bool HasVirtualAdapterPrefix(const std::string& macText);

// Tests only: forget the computed identifier, so the next call computes it
// again.
void ForgetMachineIdForTesting();
