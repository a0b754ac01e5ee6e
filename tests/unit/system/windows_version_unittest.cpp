/*
 * Tests the Windows version logic in two layers. Pure rules turn a major, minor and build into a
 * flag and a name, and decide support from a flag, a Windows 7 answer and a mask. The query chains
 * run on VersionSources built by FakeSources, whose callbacks answer as told and record each call.
 * This lets the tests check results, the order of fallbacks and the lines captured by LogCapture.
 * The last tests run the real queries against machine settings from ScopedMachineIni.
 */
#include "system/windows_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/query_chains.h"
#include "unit/system/machine_test_support.h"

namespace {

// Log lines that the chains write between methods. The expected line lists below use them to place
// each fallback.
constexpr char kFirstFailed[] = "First get window version failed. Do second method.";
constexpr char kSecondFailed[] = "Second get window version failed. Do third method.";

// Only the low 16 bits of the build count. 10.0 is Windows 11 from build 22000 on and Windows 10
// below it, and majors above 10 count as 10. Among 6.x only minors 0 to 3 are known, so 6.4 is
// unknown. Any major below 6, or from 7 to 9, falls to XP.
TEST(WindowsVersionRulesTest, FlagAndNameOfEachGeneration) {
  struct Case {
    uint32_t major, minor, build;
    int flag;
    const char* name;
  };
  const Case cases[] = {
      {10, 0, 22000, kWinFlag11, "win11"},
      {10, 0, 21999, kWinFlag10, "win10"},
      {10, 0, 19045, kWinFlag10, "win10"},
      // RtlGetNtVersionNumbers sets flag bits above the build's low 16 bits.
      {10, 0, 0xF0000000u | 22631, kWinFlag11, "win11"},
      {10, 0, 0xF0000000u | 19045, kWinFlag10, "win10"},
      {11, 0, 0, kWinFlag10, "win10"},
      {6, 4, 9841, kWinFlagUnknown, "unknown"},
      {6, 3, 9600, kWinFlag81, "win8.1"},
      {6, 2, 9200, kWinFlag8, "win8"},
      {6, 1, 7601, kWinFlag7, "win7"},
      {6, 0, 6002, kWinFlagVista, "vista"},
      {5, 1, 2600, kWinFlagXp, "xp"},
      {5, 2, 3790, kWinFlagXp, "xp"},
      {8, 1, 0, kWinFlagXp, "xp"},
      {7, 0, 0, kWinFlagXp, "xp"},
      {0, 0, 0, kWinFlagXp, "xp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." +
                 std::to_string(c.build));
    EXPECT_EQ(WindowsVersionFlagOf(c.major, c.minor, c.build), c.flag);
    EXPECT_EQ(WindowsVersionNameOf(c.major, c.minor, c.build), c.name);
  }
}

// Support is refused when win7OrLater is false or the flag is kWinFlagUnknown. Otherwise the
// flag's bit must be set in the mask, after the mask is cut to its low seven bits unless it is
// 255. For example, 0x84 becomes 0x04, which still accepts kWinFlag7, while 0x80 | kWinFlag10
// keeps only kWinFlag10 and so refuses kWinFlag11.
TEST(WindowsVersionRulesTest, SupportDecisionAgainstMask) {
  struct Case {
    bool win7OrLater;
    int flag;
    int mask;
    bool supported;
  };
  const Case cases[] = {
      // 255 accepts every version from Windows 7 on.
      {true, kWinFlag7, 255, true},
      {true, kWinFlag81, 255, true},
      {true, kWinFlag11, 255, true},
      // 0x60: only Windows 10 and 11.
      {true, kWinFlag10, 0x60, true},
      {true, kWinFlag11, 0x60, true},
      {true, kWinFlag7, 0x60, false},
      {true, kWinFlag81, 0x60, false},
      // Vista and XP are refused whatever the mask says.
      {false, kWinFlagVista, 0x7F, false},
      {false, kWinFlagXp, 0x7F, false},
      {false, kWinFlagXp, 255, false},
      // 6.4 has no flag, so no mask accepts it.
      {true, kWinFlagUnknown, 255, false},
      // A mask other than 255 keeps only its low seven bits.
      {true, kWinFlag7, 0x84, true},
      {true, kWinFlag11, 0x80 | kWinFlag10, false},
      {true, kWinFlag10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "win7OrLater=" << c.win7OrLater << " flag=" << c.flag << " mask=" << c.mask);
    EXPECT_EQ(IsVersionSupported(c.win7OrLater, c.flag, c.mask), c.supported);
  }
}

// One answer of a version source: whether the call succeeds and its numbers.
struct Answer {
  // When false, the source reports failure and the numbers are never copied out.
  bool ok;
  uint32_t major, minor, build;
};
// A source that always fails; its zero numbers are never used.
constexpr Answer kFails{false, 0, 0, 0};

// Sources answering as told and recording which calls were made.
VersionSources FakeSources(Answer nt, Answer exExtended, Answer exPlain, Answer workstation,
                           std::vector<std::string>* calls) {
  // Each callback captures the answers and the calls pointer by value, so the calls vector must
  // outlive the returned sources.
  VersionSources sources;
  sources.ntVersionNumbers = [=](uint32_t& major, uint32_t& minor, uint32_t& build) {
    calls->push_back("nt");
    if (!nt.ok) return false;
    major = nt.major, minor = nt.minor, build = nt.build;
    return true;
  };
  // The size flag picks which of the two answers is returned, and the call is recorded under the
  // size asked for.
  sources.versionEx = [=](bool extendedSize, uint32_t& major, uint32_t& minor, uint32_t& build) {
    calls->push_back(extendedSize ? "ex-extended" : "ex-plain");
    const Answer& answer = extendedSize ? exExtended : exPlain;
    if (!answer.ok) return false;
    major = answer.major, minor = answer.minor, build = answer.build;
    return true;
  };
  // The workstation source gives only major and minor, no build.
  sources.workstationVersion = [=](uint32_t& major, uint32_t& minor) {
    calls->push_back("workstation");
    if (!workstation.ok) return false;
    major = workstation.major, minor = workstation.minor;
    return true;
  };
  return sources;
}

// GetWindowsVersionFrom calls ntVersionNumbers and moves on to versionEx with the extended size
// only while major is still 0. The plain size and the workstation source are never called. The
// build keeps the high flag bits as the source gave them, and when every source fails the outputs
// become zero.
TEST(WindowsVersionChainTest, GetWindowsVersionFallsBackWhileMajorIsZero) {
  struct Case {
    const char* name;
    Answer nt, ex;
    uint32_t major, minor, build;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ntdll answers",
       {true, 10, 0, 0xF0004A65u},
       {true, 6, 2, 9200},
       10,
       0,
       0xF0004A65u,
       {"nt"},
       {kFirstFailed, "Window Version : 10,0"}},
      {"ntdll missing",
       kFails,
       {true, 6, 2, 9200},
       6,
       2,
       9200,
       {"nt", "ex-extended"},
       {kFirstFailed, kSecondFailed, "Window Version : 6,2"}},
      {"ntdll answers major 0",
       {true, 0, 0, 0},
       {true, 6, 1, 7601},
       6,
       1,
       7601,
       {"nt", "ex-extended"},
       {kFirstFailed, "Window Version : 0,0", kSecondFailed, "Window Version : 6,1"}},
      {"every method fails",
       kFails,
       kFails,
       0,
       0,
       0,
       {"nt", "ex-extended"},
       {kFirstFailed, kSecondFailed, "Window Version : 0,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> calls;
    const VersionSources sources = FakeSources(c.nt, c.ex, kFails, kFails, &calls);
    // Preset to 99 so a total failure shows that zeros are written instead of the values being
    // left as they were.
    uint32_t major = 99, minor = 99, build = 99;
    LogCapture log;
    GetWindowsVersionFrom(sources, major, minor, build);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(build, c.build);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(log.Lines(), c.lines);
  }
}

// IsWin7OrLaterFrom asks the workstation source first and accepts 6.1 or any higher major; 7.0 and
// 10.0 pass while 6.0 and 5.2 do not. If that fails, it falls back to the ntdll and extended-size
// chain and applies the same test, as the log lines show.
TEST(WindowsVersionChainTest, IsWin7OrLaterAsksTheWorkstationFirst) {
  struct Case {
    const char* name;
    Answer workstation, nt, ex;
    bool expected;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"workstation 6.1", {true, 6, 1, 0}, kFails, kFails, true, {"Window Version : 6,1"}},
      {"workstation 6.0", {true, 6, 0, 0}, kFails, kFails, false, {"Window Version : 6,0"}},
      {"workstation 5.2", {true, 5, 2, 0}, kFails, kFails, false, {"Window Version : 5,2"}},
      {"workstation 10.0", {true, 10, 0, 0}, kFails, kFails, true, {"Window Version : 10,0"}},
      {"workstation 7.0", {true, 7, 0, 0}, kFails, kFails, true, {"Window Version : 7,0"}},
      {"ntdll after the workstation",
       kFails,
       {true, 6, 3, 9600},
       kFails,
       true,
       {kFirstFailed, "Window Version : 6,3"}},
      {"GetVersionExW last",
       kFails,
       kFails,
       {true, 6, 0, 6002},
       false,
       {kFirstFailed, kSecondFailed, "Window Version : 6,0"}},
      {"nothing answers",
       kFails,
       kFails,
       kFails,
       false,
       {kFirstFailed, kSecondFailed, "Window Version : 0,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> calls;
    const VersionSources sources = FakeSources(c.nt, c.ex, kFails, c.workstation, &calls);
    LogCapture log;
    EXPECT_EQ(IsWin7OrLaterFrom(sources), c.expected);
    EXPECT_EQ(log.Lines(), c.lines);
  }
}

// IsVistaOrLaterFrom uses only versionEx, first with the extended size and then, if that fails,
// with the plain one. Major 6 or above counts, and nothing is logged.
TEST(WindowsVersionChainTest, IsVistaOrLaterRetriesWithThePlainSize) {
  struct Case {
    const char* name;
    Answer extended, plain;
    bool expected;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"extended size 6.0", {true, 6, 0, 6002}, kFails, true, {"ex-extended"}},
      {"extended size 5.1", {true, 5, 1, 2600}, kFails, false, {"ex-extended"}},
      {"plain size 6.1", kFails, {true, 6, 1, 7601}, true, {"ex-extended", "ex-plain"}},
      {"plain size 5.2", kFails, {true, 5, 2, 3790}, false, {"ex-extended", "ex-plain"}},
      {"both fail", kFails, kFails, false, {"ex-extended", "ex-plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> calls;
    const VersionSources sources = FakeSources(kFails, c.extended, c.plain, kFails, &calls);
    LogCapture log;
    EXPECT_EQ(IsVistaOrLaterFrom(sources), c.expected);
    EXPECT_EQ(calls, c.calls);
    EXPECT_TRUE(log.Lines().empty());
  }
}

// The real queries read the version from the windows_version setting, and an empty setting gives
// 10.0.19045. The build is compared in its low 16 bits only, because the real source may set flag
// bits above them.
TEST(WindowsVersionMachineTest, QueriesAnswerTheMachinesVersion) {
  struct Case {
    const char* ini;
    uint32_t major, minor, build;
    const char* name;
    bool win7OrLater, vistaOrLater;
  };
  const Case cases[] = {
      {"windows_version=10.0.22631\n", 10, 0, 22631, "win11", true, true},
      {"windows_version=6.1.7601\n", 6, 1, 7601, "win7", true, true},
      {"windows_version=6.0.6002\n", 6, 0, 6002, "vista", false, true},
      {"windows_version=5.1.2600\n", 5, 1, 2600, "xp", false, false},
      {"", 10, 0, 19045, "win10", true, true},  // the stand-in's default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    ScopedMachineIni machine(c.ini);
    uint32_t major = 0, minor = 0, build = 0;
    GetWindowsVersion(major, minor, build);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(build & 0xFFFFu, c.build);
    EXPECT_EQ(GetWindowsVersionName(), c.name);
    // The flag from the real query must match the pure rule applied to the same numbers.
    EXPECT_EQ(GetWindowsVersionFlag(), WindowsVersionFlagOf(c.major, c.minor, c.build));
    EXPECT_EQ(IsWin7OrLater(), c.win7OrLater);
    EXPECT_EQ(IsVistaOrLater(), c.vistaOrLater);
  }
}

// SafeGetNativeSystemInfo reports the architecture from the machine setting, giving
// kProcessorArchitectureAmd64 when none is set. IsX64System is true only for Amd64 and Ia64, so
// ARM64 and Intel count as not x64.
TEST(WindowsVersionMachineTest, X64OnlyForAmd64AndIa64) {
  struct Case {
    const char* ini;
    uint16_t architecture;
    bool x64;
  };
  const Case cases[] = {
      {"processor_architecture=9\n", kProcessorArchitectureAmd64, true},
      {"processor_architecture=6\n", kProcessorArchitectureIa64, true},
      {"processor_architecture=0\n", kProcessorArchitectureIntel, false},
      {"processor_architecture=12\n", kProcessorArchitectureArm64, false},
      {"", kProcessorArchitectureAmd64, true},  // the stand-in's default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    ScopedMachineIni machine(c.ini);
    NativeSystemInfo info;
    SafeGetNativeSystemInfo(info);
    EXPECT_EQ(info.processorArchitecture, c.architecture);
    // At least one processor is reported whatever the setting.
    EXPECT_GE(info.numberOfProcessors, 1u);
    EXPECT_EQ(IsX64System(), c.x64);
  }
}

}  // namespace
