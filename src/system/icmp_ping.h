// ICMP echo ("ping") of one IPv4 host, used by the mirror survey to rank
// mirrors by round-trip time. The packet layout and the reply check are
// portable and shared by both platform implementations.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Every echo packet we send is this long: the 8-byte ICMP header, the send
// time at offset 8 and zero padding.
constexpr size_t kEchoPacketSize = 44;
// Replies longer than this are cut when received.
constexpr size_t kEchoReceiveSize = 256;
// How long one echo waits for its reply, and the slice of each wait.
constexpr uint32_t kEchoTimeoutMs = 2000;
constexpr uint32_t kEchoWaitSliceMs = 100;

// The Internet checksum (RFC 1071) of `length` bytes.
inline uint16_t InternetChecksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < length; i += 2)
    sum += static_cast<uint32_t>(data[i] | data[i + 1] << 8);
  if (length % 2 != 0) sum += data[length - 1];
  while ((sum >> 16) != 0) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// Fills `packet` with an echo request: type 8, code 0, identifier and
// sequence (network byte order), the send time at offset 8 and the checksum
// at offset 2.
inline void BuildEchoRequest(uint8_t (&packet)[kEchoPacketSize], uint16_t identifier,
                             uint16_t sequence, uint32_t sendTime) {
  for (uint8_t& byte : packet) byte = 0;
  packet[0] = 8;
  packet[4] = static_cast<uint8_t>(identifier >> 8);
  packet[5] = static_cast<uint8_t>(identifier);
  packet[6] = static_cast<uint8_t>(sequence >> 8);
  packet[7] = static_cast<uint8_t>(sequence);
  for (int i = 0; i < 4; ++i) packet[8 + i] = static_cast<uint8_t>(sendTime >> (8 * i));
  const uint16_t checksum = InternetChecksum(packet, kEchoPacketSize);
  packet[2] = static_cast<uint8_t>(checksum);
  packet[3] = static_cast<uint8_t>(checksum >> 8);
}

// True when `data` is the echo reply to (identifier, sequence). With
// `hasIpHeader` the datagram starts with an IPv4 header whose length is the
// low nibble of its first byte times 4 (raw sockets); otherwise it starts at
// the ICMP header. `checkIdentifier` is false where the system replaces the
// identifier with one of its own (datagram ICMP sockets).
inline bool IsEchoReply(const uint8_t* data, size_t length, bool hasIpHeader, uint16_t identifier,
                        uint16_t sequence, bool checkIdentifier) {
  size_t offset = 0;
  if (hasIpHeader) {
    if (length < 1) return false;
    offset = static_cast<size_t>(data[0] & 0x0F) * 4;
  }
  if (length < offset + 8) return false;
  const uint8_t* icmp = data + offset;
  if (icmp[0] != 0) return false;
  const uint16_t gotIdentifier = static_cast<uint16_t>(icmp[4] << 8 | icmp[5]);
  const uint16_t gotSequence = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
  if (checkIdentifier && gotIdentifier != identifier) return false;
  return gotSequence == sequence;
}

// The host part of "host" or "host:port" (an IPv4 address or a name).
inline std::string HostWithoutPort(const std::string& host) {
  const size_t colon = host.find(':');
  return colon == std::string::npos ? host : host.substr(0, colon);
}

// Sends one echo to `host` (tried as a dotted IPv4 address first, then
// resolved as a name) and waits up to kEchoTimeoutMs for the reply. True with
// the round-trip time in milliseconds when it came. `cancel`, when given and
// raised, ends the wait early with false. Logs why a socket could not be
// opened; every ping then fails.
bool PingHost(const std::string& host, uint32_t& roundTripMs,
              const std::atomic<bool>* cancel = nullptr);
