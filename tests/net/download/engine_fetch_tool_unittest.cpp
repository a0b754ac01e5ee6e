// orvane-fetch against loopback mirrors: the file, the report and the exit
// code.
#include <gtest/gtest.h>

#include "download/error_codes.h"
#include "net/download/engine_fixture.h"

#ifndef ORVANE_FETCH_EXE
#error "ORVANE_FETCH_EXE must name the orvane-fetch binary"
#endif

namespace engine_test {
namespace {

using mirror_test::ProgramResult;
using mirror_test::RunProgram;

struct FetchCase {
  const char* name;
  std::vector<MirrorSpec> mirrors;
  int exitCode;
  std::vector<std::string> reportLines;  // each must appear in the output
  bool fileComplete;
};

TEST_F(EngineTest, OrvaneFetchRepairsAndReportsWithTheErrorCodeAsExitCode) {
  const MirrorSpec healthy;
  // Mirror 1 corrupts every byte of its first two answers, whichever ranges
  // they are (that depends on the measured ping times); later answers, a
  // repair's among them, are sound.
  const MirrorSpec corrupt{{"--corrupt", "0:8000000", "--faulty-gets", "2"}, false, -1};
  const FetchCase cases[] = {
      {"five mirrors, one corrupting a block",
       {healthy, corrupt, healthy, healthy, healthy},
       0,
       {"mirrors used:", "repair link: ", "result: NoError"},
       true},
      {"one mirror ignoring Range, one sound",
       {MirrorSpec{{"--ignore-range"}, false, -1}, healthy},
       0,
       {"ranges not used: answered 200 to a request for bytes ", "result: NoError"},
       true},
      {"no usable mirror",
       {MirrorSpec{{"--wrong-length", "5"}, false, -1}},
       static_cast<int>(DownloadError::DownloadCheckUrlError),
       {"length 5 of ", "result: DownloadCheckUrlError"},
       false},
  };
  MakePackage(4 * 1048576 + 12345);
  for (const FetchCase& c : cases) {
    SCOPED_TRACE(c.name);
    mirrors_.clear();
    urls_.clear();
    std::remove(target_.c_str());
    ASSERT_TRUE(StartMirrors(c.mirrors));
    const std::string descriptor = scratch_.WriteFile("descriptor.xml", Descriptor(urls_));
    const ProgramResult run =
        RunProgram(ORVANE_FETCH_EXE, {"--timeout", "60", descriptor, target_}, 90s);
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    for (const std::string& line : c.reportLines) {
      EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
    EXPECT_EQ(TargetBytes() == bytes_, c.fileComplete);
  }
}

// A descriptor named by its URL is fetched first: served, the download runs
// from it; refused (404) three times, the tool gives up with
// ConfigDownloadError as its exit code and fetches nothing.
TEST_F(EngineTest, OrvaneFetchTakesTheDescriptorFromAUrl) {
  MakePackage(1048576 + 777);
  ASSERT_TRUE(StartMirrors({{}, {}}));
  const std::string descriptor = scratch_.WriteFile("descriptor.xml", Descriptor(urls_));
  MirrorProcess served({"--file", descriptor, "--bind", "127.0.0.30"});
  MirrorProcess refusing({"--file", descriptor, "--bind", "127.0.0.31", "--status", "404"});
  ASSERT_TRUE(served.IsRunning()) << served.Error();
  ASSERT_TRUE(refusing.IsRunning()) << refusing.Error();
  const struct {
    const char* name;
    MirrorProcess* server;
    int exitCode;
    bool fileComplete;
  } cases[] = {
      {"served", &served, 0, true},
      {"refused", &refusing, static_cast<int>(DownloadError::ConfigDownloadError), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(target_.c_str());
    const ProgramResult run =
        RunProgram(ORVANE_FETCH_EXE,
                   {"--timeout", "60", c.server->Url("/download/descriptor.xml"), target_}, 90s);
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_EQ(TargetBytes() == bytes_, c.fileComplete);
  }
  EXPECT_EQ(refusing.WaitForRequests(3).size(), 3u);
}

}  // namespace
}  // namespace engine_test
