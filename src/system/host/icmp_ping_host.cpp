// ICMP echo on Linux: an ICMP datagram socket where the system allows one
// to this user (net.ipv4.ping_group_range), a raw socket otherwise.
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "system/icmp_ping.h"
#include "system/install_log.h"
#include "system/tick_count.h"

namespace {

// Sequence numbers of all echoes of the process, incremented before each send.
std::atomic<uint16_t> g_sequence{0};

class SocketHolder {
 public:
  explicit SocketHolder(int fd) : fd_(fd) {}
  ~SocketHolder() {
    if (fd_ >= 0) close(fd_);
  }
  SocketHolder(const SocketHolder&) = delete;
  SocketHolder& operator=(const SocketHolder&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

bool ResolveIpv4(const std::string& host, in_addr& address) {
  if (inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

// One echo on an open socket; `raw` tells whether replies carry the IP header.
bool Echo(int fd, bool raw, const in_addr& address, uint32_t& roundTripMs,
          const std::atomic<bool>* cancel) {
  const uint16_t identifier = static_cast<uint16_t>(getpid());
  const uint16_t sequence = static_cast<uint16_t>(++g_sequence);
  const uint32_t sendTime = GetTickCount32();
  uint8_t packet[kEchoPacketSize];
  BuildEchoRequest(packet, identifier, sequence, sendTime);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr = address;
  if (sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer) !=
      static_cast<ssize_t>(sizeof packet)) {
    return false;
  }
  for (;;) {
    if (cancel != nullptr && cancel->load()) return false;
    const uint32_t elapsed = GetTickCount32() - sendTime;
    if (elapsed >= kEchoTimeoutMs) return false;
    pollfd entry{fd, POLLIN, 0};
    const uint32_t left = kEchoTimeoutMs - elapsed;
    const int ready =
        poll(&entry, 1, static_cast<int>(left < kEchoWaitSliceMs ? left : kEchoWaitSliceMs));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    uint8_t reply[kEchoReceiveSize];
    const ssize_t got = recv(fd, reply, sizeof reply, 0);
    if (got <= 0) continue;
    // A datagram socket hands back only our own replies, with an identifier
    // the system chose; a raw socket sees every ICMP packet of the machine.
    if (IsEchoReply(reply, static_cast<size_t>(got), raw, identifier, sequence, raw)) {
      roundTripMs = GetTickCount32() - sendTime;
      return true;
    }
  }
}

}  // namespace

bool PingHost(const std::string& host, uint32_t& roundTripMs, const std::atomic<bool>* cancel) {
  roundTripMs = 0;
  if (host.empty()) return false;
  bool raw = false;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) {
    raw = true;
    fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  }
  if (fd < 0) {
    WriteLog("socket() failed: %d\n", errno);
    return false;
  }
  SocketHolder holder(fd);
  in_addr address{};
  if (!ResolveIpv4(host, address)) return false;
  return Echo(holder.Get(), raw, address, roundTripMs, cancel);
}
