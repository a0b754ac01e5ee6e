// A real HTTP proxy for the engine's tests: Debian's squid, started with a
// configuration of its own on loopback, with a hosts file only it reads (so
// names in it reach their servers through the proxy and nowhere else), its
// access log the record of every request that passed, and one of three
// doors: open, integrated authentication (NTLM, any user taken), or
// authentication that refuses everyone.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/mirror/mirror_process.h"

namespace engine_test {

constexpr const char* kSquidExe = "/usr/sbin/squid";

class SquidProxy {
 public:
  enum class Door { kOpen, kNtlm, kRefuse };

  // `hosts`: "address name" lines of the hosts file.
  SquidProxy(Door door, const std::vector<std::string>& hosts) {
    // squid drops to its own user: the folder must be open to it.
    chmod(folder_.Path().c_str(), 0777);
    port_ = FreePort();
    std::string hostsText;
    for (const std::string& line : hosts) hostsText += line + "\n";
    const std::string hostsFile = folder_.WriteFile("hosts", hostsText);
    std::ostringstream conf;
    conf << "http_port 127.0.0.1:" << port_ << "\n"
         << "pid_filename none\n"
         << "access_log stdio:" << AccessLogPath() << "\n"
         << "cache_log " << folder_.Path() << "/cache.log\n"
         << "cache_store_log none\ncache deny all\npinger_enable off\n"
         << "hosts_file " << hostsFile
         << "\n"
         // Names outside the hosts file find no server to ask.
         << "dns_nameservers 127.0.0.1\n"
         << "coredump_dir " << folder_.Path() << "\n"
         << "shutdown_lifetime 0 seconds\nlogfile_rotate 0\n";
    if (door == Door::kNtlm) {
      conf << "auth_param ntlm program /usr/lib/squid/ntlm_fake_auth\n"
           << "auth_param ntlm children 2\n";
    } else if (door == Door::kRefuse) {
      const std::string helper =
          folder_.WriteFile("refuse.sh", "#!/bin/sh\nwhile read line; do echo ERR; done\n");
      chmod(helper.c_str(), 0755);
      conf << "auth_param basic program " << helper << "\n"
           << "auth_param basic children 1\n";
    }
    if (door == Door::kOpen) {
      conf << "http_access allow all\n";
    } else {
      conf << "acl users proxy_auth REQUIRED\nhttp_access allow users\nhttp_access deny all\n";
    }
    const std::string confPath = folder_.WriteFile("squid.conf", conf.str());
    int readFd = -1;
    pid_ = mirror_test::detail::Spawn({kSquidExe, "-N", "-f", confPath}, true, readFd);
    if (readFd >= 0) close(readFd);
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      if (Accepts()) {
        running_ = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~SquidProxy() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      if (!mirror_test::detail::WaitForExit(pid_, mirror_test::Clock::now() + 10s, status)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }
  SquidProxy(const SquidProxy&) = delete;
  SquidProxy& operator=(const SquidProxy&) = delete;

  bool IsRunning() const { return running_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string AccessLogPath() const { return folder_.Path() + "/access.log"; }
  std::string CacheLog() const { return Read(folder_.Path() + "/cache.log"); }

  // The access log's lines that contain `text` (squid writes each line
  // when its request ends).
  std::vector<std::string> Logged(const std::string& text) const {
    std::vector<std::string> lines;
    std::istringstream log(Read(AccessLogPath()));
    std::string line;
    while (std::getline(log, line)) {
      if (line.find(text) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  // A loopback port nothing listens on (bound, read, let go).
  static int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
  }

 private:
  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  bool Accepts() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
  }

  mirror_test::ScratchFolder folder_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace engine_test
