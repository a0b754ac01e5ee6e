// The echo packet and the reply check shared by both ping implementations.
#include <gtest/gtest.h>

#include <vector>

#include "system/icmp_ping.h"

namespace {

TEST(EngineIcmpTest, ChecksumMatchesTheWorkedExampleOfRfc1071) {
  const uint8_t data[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
  const uint16_t sum = InternetChecksum(data, sizeof data);
  // Stored low byte first, it reads 0x220D in network order.
  EXPECT_EQ(static_cast<uint8_t>(sum), 0x22);
  EXPECT_EQ(static_cast<uint8_t>(sum >> 8), 0x0D);
  const uint8_t odd[] = {0x00, 0x01, 0xF2};  // the last byte pads with zero
  const uint16_t oddSum = InternetChecksum(odd, sizeof odd);
  // The padded words 0x0001 and 0xF200 sum to 0xF201. Its complement, 0x0DFE in network order,
  // shows up as 0x0D in the low byte and 0xFE in the high one.
  EXPECT_EQ(static_cast<uint8_t>(oddSum), static_cast<uint8_t>(~0xF2));
  EXPECT_EQ(static_cast<uint8_t>(oddSum >> 8), static_cast<uint8_t>(~0x01));
}

TEST(EngineIcmpTest, EchoRequestCarriesItsFieldsAndAValidChecksum) {
  uint8_t packet[kEchoPacketSize];
  BuildEchoRequest(packet, 0xBEEF, 0x0102, 0xA1B2C3D4);
  // Type 8 with code 0 is an echo request. Identifier and sequence are stored big-endian, while
  // the 32-bit value goes in low byte first at offsets 8 to 11.
  EXPECT_EQ(packet[0], 8);
  EXPECT_EQ(packet[1], 0);
  EXPECT_EQ(packet[4], 0xBE);
  EXPECT_EQ(packet[5], 0xEF);
  EXPECT_EQ(packet[6], 0x01);
  EXPECT_EQ(packet[7], 0x02);
  EXPECT_EQ(packet[8], 0xD4);
  EXPECT_EQ(packet[11], 0xA1);
  // The rest of the packet is zero.
  for (size_t i = 12; i < kEchoPacketSize; ++i) EXPECT_EQ(packet[i], 0) << i;
  // A packet with its checksum in place sums to zero.
  EXPECT_EQ(InternetChecksum(packet, kEchoPacketSize), 0);
}

std::vector<uint8_t> Reply(uint8_t type, uint16_t identifier, uint16_t sequence, size_t ipHeader) {
  std::vector<uint8_t> bytes(ipHeader + kEchoPacketSize, 0);
  // A non-zero ipHeader puts an IPv4 header in front, whose first byte holds version 4 and the
  // header length in 32-bit words: 24 gives 0x46. Zero gives a bare ICMP message, as in the
  // datagram case.
  if (ipHeader > 0) bytes[0] = static_cast<uint8_t>(0x40 | (ipHeader / 4));
  uint8_t* icmp = bytes.data() + ipHeader;
  icmp[0] = type;
  // Identifier and sequence are big-endian, like the fields BuildEchoRequest writes.
  icmp[4] = static_cast<uint8_t>(identifier >> 8);
  icmp[5] = static_cast<uint8_t>(identifier);
  icmp[6] = static_cast<uint8_t>(sequence >> 8);
  icmp[7] = static_cast<uint8_t>(sequence);
  return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

TEST(EngineIcmpTest, OnlyTheReplyToOurEchoMatches) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool raw;
    bool checkIdentifier;
    bool matches;
  } cases[] = {
      {"raw reply, 20-byte IP header", Reply(0, 7, 9, 20), true, true, true},
      {"raw reply, 24-byte IP header", Reply(0, 7, 9, 24), true, true, true},
      {"our own request seen on a raw socket", Reply(8, 7, 9, 20), true, true, false},
      {"another process's reply", Reply(0, 8, 9, 20), true, true, false},
      {"an earlier sequence", Reply(0, 7, 8, 20), true, true, false},
      {"datagram reply, identifier set by the system", Reply(0, 1234, 9, 0), false, false, true},
      {"cut short", Cut(Reply(0, 7, 9, 20), 27), true, true, false},
      {"empty", {}, true, true, false},
  };
  for (const auto& c : cases) {
    // 27 bytes is the 20-byte IP header plus 7 ICMP bytes, which cuts off the sequence field. With
    // checkIdentifier false, a datagram reply matches whatever identifier it carries.
    EXPECT_EQ(IsEchoReply(c.bytes.data(), c.bytes.size(), c.raw, 7, 9, c.checkIdentifier),
              c.matches)
        << c.name;
  }
}

TEST(EngineIcmpTest, PortIsDroppedFromTheHost) {
  // Drops a trailing :port; a host without one comes back unchanged.
  EXPECT_EQ(HostWithoutPort("127.0.0.3:8080"), "127.0.0.3");
  EXPECT_EQ(HostWithoutPort("mirror.example"), "mirror.example");
}

}  // namespace
