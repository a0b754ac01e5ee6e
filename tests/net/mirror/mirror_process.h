// Runs orvane-mirror (or another loopback server with the same start-up
// line) as a child process for a test: starts it, reads the address it
// listens on, reads its request log and stops it when the object goes away.
//
//   MirrorProcess mirror({"--file", path, "--stall-after", "100"});
//   ASSERT_TRUE(mirror.IsRunning()) << mirror.Error();
//   Fetch(mirror.Url("/download/pkg.bin"), ...);
//   auto requests = mirror.WaitForRequests(1);
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef ORVANE_MIRROR_EXE
#error "ORVANE_MIRROR_EXE must name the orvane-mirror binary"
#endif

namespace mirror_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A fresh folder below the temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-net-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Writes `bytes` to the file `name` in the folder and answers its path.
  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  std::string path_;
};

// One line of the request log, taken apart.
struct LoggedRequest {
  std::string method;  // "-" when no request line was read
  std::string path;
  std::string range;        // "" when the request had no Range header
  int status = 0;           // 0 when nothing was answered
  uint64_t bytes = 0;       // body bytes sent
  std::string end;          // ok, cut, stalled, silent, gone, stopped, timeout, bad, not-http
  uint64_t connection = 0;  // accept order, from 1
  int64_t atMs = 0;
  int64_t tookMs = 0;
};

inline std::string UnescapeLogField(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Parses "METHOD PATH range=R status=S bytes=N end=E conn=C at=MS took=MS peer=P".
inline bool ParseLoggedRequest(const std::string& line, LoggedRequest& request) {
  std::istringstream words(line);
  std::string word;
  if (!(words >> request.method >> request.path)) return false;
  request.path = UnescapeLogField(request.path);
  int fields = 0;
  while (words >> word) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = word.substr(0, equals);
    const std::string value = UnescapeLogField(word.substr(equals + 1));
    if (key == "range") {
      request.range = value == "-" ? "" : value;
    } else if (key == "status") {
      request.status = value == "-" ? 0 : std::stoi(value);
    } else if (key == "bytes") {
      request.bytes = std::stoull(value);
    } else if (key == "end") {
      request.end = value;
    } else if (key == "conn") {
      request.connection = std::stoull(value);
    } else if (key == "at") {
      request.atMs = std::stoll(value);
    } else if (key == "took") {
      request.tookMs = std::stoll(value);
    } else {
      continue;
    }
    ++fields;
  }
  return fields == 7;
}

// What a program that ran to its end left behind.
struct ProgramResult {
  bool exited = false;  // false: it had to be killed after the time-out
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

namespace detail {

inline std::vector<char*> ArgumentVector(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// Waits for `pid` until `deadline`; true with its wait status when it ended.
inline bool WaitForExit(pid_t pid, Clock::time_point deadline, int& status) {
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0) return false;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// Starts `words` with its standard output (and standard error when
// `joinStderr`) on a pipe; the child is stopped if the test process dies.
inline pid_t Spawn(std::vector<std::string> words, bool joinStderr, int& readFd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argv = ArgumentVector(words);  // built before fork: no allocation after it
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(126);
    dup2(fds[1], STDOUT_FILENO);
    if (joinStderr) dup2(fds[1], STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  readFd = fds[0];
  return pid;
}

}  // namespace detail

// Runs `exe args` to its end (at most `timeout`) and collects its output.
inline ProgramResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                                std::chrono::milliseconds timeout = 10s) {
  ProgramResult result;
  std::vector<std::string> words{exe};
  words.insert(words.end(), args.begin(), args.end());
  int readFd = -1;
  const pid_t pid = detail::Spawn(words, true, readFd);
  if (pid < 0) return result;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd entry{readFd, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = read(readFd, buffer, sizeof buffer);
    if (got <= 0) break;
    result.output.append(buffer, static_cast<size_t>(got));
  }
  close(readFd);
  int status = 0;
  if (detail::WaitForExit(pid, deadline, status)) {
    result.exited = WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return result;
}

class MirrorProcess {
 public:
  // Starts `exe` with `args` and waits (at most `startTimeout`) for its line
  // "listening on http://ADDRESS:PORT". Unless `args` has "--log PATH", the
  // request log goes to a file of the object's own. Pass "--port" only to
  // ask for a fixed port; by default the server picks a free one.
  explicit MirrorProcess(std::vector<std::string> args, std::string exe = ORVANE_MIRROR_EXE,
                         std::chrono::milliseconds startTimeout = 15s) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "--log") logPath_ = args[i + 1];
    }
    if (logPath_.empty()) {
      logPath_ = scratch_.Path() + "/requests.log";
      args.push_back("--log");
      args.push_back(logPath_);
    }
    std::vector<std::string> words{exe};
    words.insert(words.end(), args.begin(), args.end());
    pid_ = detail::Spawn(words, false, stdoutFd_);
    if (pid_ < 0) {
      error_ = "cannot start " + exe;
      return;
    }
    ReadStartLine(startTimeout);
  }

  ~MirrorProcess() { Stop(); }
  MirrorProcess(const MirrorProcess&) = delete;
  MirrorProcess& operator=(const MirrorProcess&) = delete;

  // True once the server said where it listens, until Stop.
  bool IsRunning() const { return !baseUrl_.empty() && pid_ > 0; }
  // Why the server is not running (empty while it is).
  const std::string& Error() const { return error_; }
  // "http://ADDRESS:PORT", as the server printed it.
  const std::string& BaseUrl() const { return baseUrl_; }
  std::string Url(const std::string& path) const { return baseUrl_ + path; }
  // "ADDRESS:PORT", as URLs and the engine's host texts hold it.
  std::string HostPort() const { return baseUrl_.substr(baseUrl_.find("//") + 2); }
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  const std::string& LogPath() const { return logPath_; }

  // Sends `signal` and waits up to `timeout` for the process to end. Answers
  // its exit code, or -1 when it died of a signal or had to be killed.
  int Stop(int signal = SIGTERM, std::chrono::milliseconds timeout = 10s) {
    if (pid_ <= 0) return exitCode_;
    kill(pid_, signal);
    int status = 0;
    if (detail::WaitForExit(pid_, Clock::now() + timeout, status)) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      exitCode_ = -1;
    }
    pid_ = -1;
    if (stdoutFd_ >= 0) close(stdoutFd_);
    stdoutFd_ = -1;
    return exitCode_;
  }

  // The request log's lines so far.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream file(logPath_);
    for (std::string line; std::getline(file, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

  // The requests logged so far in the order their connections were
  // accepted (the log holds them in the order their answers ended); lines
  // that do not parse are left out.
  std::vector<LoggedRequest> Requests() const {
    std::vector<LoggedRequest> requests;
    for (const std::string& line : LogLines()) {
      LoggedRequest request;
      if (ParseLoggedRequest(line, request)) requests.push_back(request);
    }
    std::stable_sort(
        requests.begin(), requests.end(),
        [](const LoggedRequest& a, const LoggedRequest& b) { return a.connection < b.connection; });
    return requests;
  }

  // Waits until at least `count` requests are logged or `timeout` passes,
  // and answers the requests logged by then. (A request is logged when its
  // answer has ended, which for a held connection is when the client left.)
  std::vector<LoggedRequest> WaitForRequests(size_t count,
                                             std::chrono::milliseconds timeout = 5s) const {
    const auto deadline = Clock::now() + timeout;
    std::vector<LoggedRequest> requests = Requests();
    while (requests.size() < count && Clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
      requests = Requests();
    }
    return requests;
  }

 private:
  void ReadStartLine(std::chrono::milliseconds timeout) {
    static const std::string kPrefix = "listening on ";
    const auto deadline = Clock::now() + timeout;
    std::string line;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd entry{stdoutFd_, POLLIN, 0};
      char c = 0;
      if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
        error_ = "no start-up line in time";
        break;
      }
      if (read(stdoutFd_, &c, 1) != 1) {
        error_ = "the server ended before listening";
        break;
      }
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.rfind(kPrefix, 0) == 0) {
        baseUrl_ = line.substr(kPrefix.size());
        port_ = static_cast<uint16_t>(std::stoi(baseUrl_.substr(baseUrl_.rfind(':') + 1)));
        return;
      }
      line.clear();
    }
    const int code = Stop(SIGKILL, 5s);
    error_ += " (exit code " + std::to_string(code) + ")";
  }

  ScratchFolder scratch_;
  std::string logPath_;
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  int exitCode_ = -1;
  std::string baseUrl_;
  uint16_t port_ = 0;
  std::string error_;
};

}  // namespace mirror_test
