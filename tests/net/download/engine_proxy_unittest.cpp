// The engine behind a real proxy (squid on loopback), through orvane-fetch:
// mirrors named so that only the proxy can reach them, the proxy from the
// environment or --proxy with no_proxy, a proxy that does not answer, one
// that takes the user's integrated credentials and one that refuses them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "download/error_codes.h"
#include "net/download/engine_fixture.h"
#include "net/download/squid_proxy.h"

#ifndef ORVANE_FETCH_EXE
#error "ORVANE_FETCH_EXE must name the orvane-fetch binary"
#endif

namespace engine_test {
namespace {

using mirror_test::ProgramResult;
using mirror_test::RunProgram;

class EngineProxyTest : public EngineTest {
 protected:
  // Starts `count` sound mirrors. The first `byAddress` keep their address
  // in the descriptor; the others get a name in the proxy's hosts file
  // only, which nothing else resolves.
  void StartNamedMirrors(size_t count, size_t byAddress) {
    MakePackage(3 * 1048576 + 4321);
    ASSERT_TRUE(StartMirrors(std::vector<MirrorSpec>(count)));
    for (size_t i = byAddress; i < count; ++i) {
      const std::string address = "127.0.0." + std::to_string(10 + i);
      const std::string name = Name(i);
      hosts_.push_back(address + " " + name);
      urls_[i].replace(urls_[i].find(address), address.size(), name);
    }
  }
  std::string Port(size_t i) const {
    const std::string& url = urls_[i];
    const size_t colon = url.find(':', url.find("//"));
    return url.substr(colon + 1, url.find('/', colon) - colon - 1);
  }
  static std::string Name(size_t i) { return "mirror" + std::to_string(i) + ".proxy-test.invalid"; }

  // orvane-fetch with exactly the environment `env` (and a PATH).
  ProgramResult Fetch(const std::vector<std::string>& env,
                      const std::vector<std::string>& options) {
    const std::string descriptor = scratch_.WriteFile("descriptor.xml", Descriptor(urls_));
    logPath_ = scratch_.Path() + "/fetch.log";
    std::remove(logPath_.c_str());
    std::vector<std::string> args{"-i", "PATH=/usr/bin:/bin"};
    args.insert(args.end(), env.begin(), env.end());
    args.push_back(ORVANE_FETCH_EXE);
    args.insert(args.end(), options.begin(), options.end());
    for (const std::string& word :
         {std::string("--plain"), std::string("--timeout"), std::string("60"), std::string("--log"),
          logPath_, descriptor, target_}) {
      args.push_back(word);
    }
    return RunProgram("/usr/bin/env", args, 90s);
  }

  // The lines of orvane-fetch's log that contain `text`.
  std::vector<std::string> LogLines(const std::string& text) const {
    std::ifstream file(logPath_);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
      if (line.find(text) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  std::vector<std::string> hosts_;
  std::string logPath_;
};

TEST_F(EngineProxyTest, MirrorsOnlyTheProxyReachesThroughTheEnvironmentsProxy) {
  StartNamedMirrors(3, 0);
  SquidProxy proxy(SquidProxy::Door::kOpen, hosts_);
  ASSERT_TRUE(proxy.IsRunning()) << proxy.CacheLog();

  const ProgramResult run = Fetch({"http_proxy=" + proxy.Url()}, {});
  ASSERT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(TargetBytes(), bytes_);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(Name(i));
    // The survey's length query and every range the mirror served came
    // through the proxy (the mirror could be reached no other way).
    EXPECT_EQ(proxy.Logged("HEAD http://" + Name(i)).size(), 1u);
    EXPECT_FALSE(Gets(i).empty());
    EXPECT_EQ(proxy.Logged("GET http://" + Name(i) + ":" + Port(i) + "/download/").size(),
              Gets(i).size());
    // Asked once for the host, and no echo for a mirror behind the proxy.
    EXPECT_EQ(LogLines("Proxy_Discovery : http://" + Name(i)).size(), 1u);
    EXPECT_EQ(LogLines("Download_CheckPing: http://" + Name(i) + ":" + Port(i) +
                       "/download/pkg.bin goes through a proxy")
                  .size(),
              1u);
  }
}

// --proxy takes the environment's proxy's place; no_proxy still sends the
// hosts it names direct, as with curl.
TEST_F(EngineProxyTest, GivenProxyWithNoProxyForOneMirror) {
  StartNamedMirrors(3, 1);
  SquidProxy proxy(SquidProxy::Door::kOpen, hosts_);
  ASSERT_TRUE(proxy.IsRunning()) << proxy.CacheLog();

  const ProgramResult run =
      Fetch({"http_proxy=http://127.0.0.1:1", "no_proxy=127.0.0.10"}, {"--proxy", proxy.Url()});
  ASSERT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(TargetBytes(), bytes_);
  EXPECT_TRUE(proxy.Logged("127.0.0.10").empty());
  EXPECT_FALSE(Gets(0).empty());
  for (size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(Name(i));
    EXPECT_EQ(proxy.Logged("HEAD http://" + Name(i)).size(), 1u);
    EXPECT_EQ(proxy.Logged("GET http://" + Name(i) + ":" + Port(i) + "/download/").size(),
              Gets(i).size());
  }
  // The mirror reached direct had its echo.
  EXPECT_EQ(LogLines("goes through a proxy").size(), 2u);
}

// A proxy that does not answer is tried once; then every transfer goes
// direct, which reaches the mirror known by its address and no other.
TEST_F(EngineProxyTest, AProxyThatDoesNotAnswerIsTriedOnceThenDirect) {
  StartNamedMirrors(3, 1);
  const std::string silent = "http://127.0.0.1:" + std::to_string(SquidProxy::FreePort());

  const ProgramResult run = Fetch({"http_proxy=" + silent}, {});
  ASSERT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(TargetBytes(), bytes_);
  EXPECT_FALSE(Gets(0).empty());
  const std::vector<std::string> silentLines = LogLines("did not answer");
  ASSERT_EQ(silentLines.size(), 1u);
  EXPECT_NE(silentLines[0].find(silent), std::string::npos) << silentLines[0];
  EXPECT_NE(silentLines[0].find("goes direct"), std::string::npos) << silentLines[0];
}

// Integrated authentication: the logged-on user's credentials, asked for
// by the proxy (NTLM here; any user is taken), pass without a password.
TEST_F(EngineProxyTest, AProxyAskingForIntegratedAuthenticationTakesTheUsersCredentials) {
  StartNamedMirrors(2, 0);
  SquidProxy proxy(SquidProxy::Door::kNtlm, hosts_);
  ASSERT_TRUE(proxy.IsRunning()) << proxy.CacheLog();

  const ProgramResult run = Fetch({"http_proxy=" + proxy.Url()}, {});
  ASSERT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(TargetBytes(), bytes_);
  EXPECT_FALSE(proxy.Logged("TCP_DENIED/407").empty());
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(Name(i));
    size_t served = 0;
    for (const std::string& line : proxy.Logged("TCP_MISS/206 ")) {
      served += line.find("GET http://" + Name(i) + ":") != std::string::npos;
    }
    EXPECT_EQ(served, Gets(i).size());
  }
  EXPECT_TRUE(LogLines("answered 407").empty());
}

// A proxy that refuses the user's credentials ends the run as a survey that
// found no mirror does, at once, with the proxy and the 407 in the log, and
// is not asked again and again.
TEST_F(EngineProxyTest, AProxyThatRefusesTheCredentialsEndsTheRunWithoutARetryStorm) {
  StartNamedMirrors(3, 0);
  SquidProxy proxy(SquidProxy::Door::kRefuse, hosts_);
  ASSERT_TRUE(proxy.IsRunning()) << proxy.CacheLog();

  const auto begun = std::chrono::steady_clock::now();
  const ProgramResult run = Fetch({"http_proxy=" + proxy.Url()}, {});
  ASSERT_TRUE(run.exited) << run.output;
  EXPECT_EQ(run.exitCode, static_cast<int>(DownloadError::DownloadCheckUrlError)) << run.output;
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 30s);
  const std::vector<std::string> refused = LogLines("answered 407");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find(proxy.Url()), std::string::npos) << refused[0];
  // At most one question per mirror reached the proxy.
  EXPECT_LE(proxy.Logged("TCP_DENIED/407").size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(mirrors_[i]->Requests().empty());
}

}  // namespace
}  // namespace engine_test
