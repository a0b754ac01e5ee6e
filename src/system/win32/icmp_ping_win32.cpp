// ICMP echo on Windows: a raw IPv4 ICMP socket (Windows Sockets), bound to
// an event object for read notifications.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>

#include "system/icmp_ping.h"
#include "system/install_log.h"
#include "system/tick_count.h"

namespace {

// Shared by every ping in the process. The increment is atomic, so concurrent pings take different
// values, which wrap at 65536 through the uint16_t cast.
std::atomic<uint16_t> g_sequence{0};

// Windows Sockets started for the lifetime of one ping.
class WinsockSession {
 public:
  // When startup fails, the failure is logged and Started() is false, so the destructor makes no
  // WSACleanup call.
  explicit WinsockSession(WORD version) {
    WSADATA data{};
    const int result = WSAStartup(version, &data);
    started_ = result == 0;
    if (!started_) WriteLog("WSAStartup() failed: %d\n", result);
  }
  ~WinsockSession() {
    if (started_) WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

// A raw ICMP socket and the event it signals when a reply can be read.
class IcmpPinger {
 public:
  // If the socket fails, the event is still closed by the destructor. If the event fails, the
  // socket is never bound to it, and IsOpen() needs both.
  IcmpPinger() {
    event_ = WSACreateEvent();
    socket_ = WSASocketW(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, 0);
    if (socket_ == INVALID_SOCKET) {
      WriteLog("WSASocket() failed: %d\n", WSAGetLastError());
      return;
    }
    if (event_ != WSA_INVALID_EVENT) WSAEventSelect(socket_, event_, FD_READ);
  }
  ~IcmpPinger() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    if (event_ != WSA_INVALID_EVENT) WSACloseEvent(event_);
  }
  IcmpPinger(const IcmpPinger&) = delete;
  IcmpPinger& operator=(const IcmpPinger&) = delete;

  bool IsOpen() const { return socket_ != INVALID_SOCKET && event_ != WSA_INVALID_EVENT; }

  bool Echo(const in_addr& address, uint32_t& roundTripMs, const std::atomic<bool>* cancel) {
    // The process id cut to 16 bits and the sequence are what IsEchoReply matches, so replies to
    // other pings are ignored.
    const uint16_t identifier = static_cast<uint16_t>(GetCurrentProcessId());
    const uint16_t sequence = static_cast<uint16_t>(++g_sequence);
    const uint32_t sendTime = GetTickCount32();
    uint8_t packet[kEchoPacketSize];
    BuildEchoRequest(packet, identifier, sequence, sendTime);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address;
    if (sendto(socket_, reinterpret_cast<const char*>(packet), sizeof packet, 0,
               reinterpret_cast<sockaddr*>(&peer), sizeof peer) == SOCKET_ERROR) {
      return false;
    }
    for (;;) {
      if (cancel != nullptr && cancel->load()) return false;
      // Unsigned subtraction stays right across a tick wrap: sent at 0xFFFFFFF0 and read at 0x10
      // gives 0x20 ms.
      const uint32_t elapsed = GetTickCount32() - sendTime;
      if (elapsed >= kEchoTimeoutMs) return false;
      const uint32_t left = kEchoTimeoutMs - elapsed;
      // Waiting in slices of at most kEchoWaitSliceMs lets the cancel flag be checked between them
      // until kEchoTimeoutMs has passed.
      const DWORD wait = WSAWaitForMultipleEvents(
          1, &event_, FALSE, left < kEchoWaitSliceMs ? left : kEchoWaitSliceMs, FALSE);
      if (wait != WSA_WAIT_EVENT_0) continue;
      WSAResetEvent(event_);
      // Several replies may be queued: read until the socket has none.
      for (;;) {
        char reply[kEchoReceiveSize];
        const int got = recv(socket_, reply, sizeof reply, 0);
        // WSAEventSelect made the socket non-blocking, so recv with nothing queued fails rather
        // than waiting, ending this loop.
        if (got == SOCKET_ERROR || got <= 0) break;
        if (IsEchoReply(reinterpret_cast<const uint8_t*>(reply), static_cast<size_t>(got), true,
                        identifier, sequence, true)) {
          roundTripMs = GetTickCount32() - sendTime;
          return true;
        }
      }
    }
  }

 private:
  WSAEVENT event_ = WSA_INVALID_EVENT;
  SOCKET socket_ = INVALID_SOCKET;
};

// Takes the first IPv4 address only. This runs inside the caller's session, and WSAStartup counts
// its calls, so this session's cleanup leaves the outer one started.
bool ResolveIpv4(const std::string& host, in_addr& address) {
  WinsockSession session(MAKEWORD(2, 2));
  if (!session.Started()) return false;
  hostent* entry = gethostbyname(host.c_str());
  if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_addr_list[0] == nullptr)
    return false;
  memcpy(&address, entry->h_addr_list[0], sizeof address);
  return true;
}

}  // namespace

bool PingHost(const std::string& host, uint32_t& roundTripMs, const std::atomic<bool>* cancel) {
  roundTripMs = 0;
  if (host.empty()) return false;
  WinsockSession session(MAKEWORD(1, 1));
  if (!session.Started()) return false;
  IcmpPinger pinger;
  if (!pinger.IsOpen()) return false;
  in_addr address{};
  address.s_addr = inet_addr(host.c_str());
  // A dotted IPv4 literal is pinged directly. A name, or a literal that gets no reply, is resolved
  // and pinged again, so an unanswered literal waits out two timeouts.
  if (address.s_addr != INADDR_NONE && pinger.Echo(address, roundTripMs, cancel)) return true;
  if (!ResolveIpv4(host, address)) return false;
  return pinger.Echo(address, roundTripMs, cancel);
}
