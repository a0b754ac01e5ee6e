/*
 * Drives RunEntryPoint with a platform that records each step, and checks the order of those
 * steps, the install log and the info-view text. Both the log and the debug file live under the
 * machine's Documents folder. Every test begins and ends by removing the log folder, the debug
 * file and the machine settings, and by forgetting the cached test mode, so no result carries over
 * to the next test. A debug file with a [root] section switches the info view and test mode on.
 */
#include "app/entry_point.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/debug_switches.h"
#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/text_convert.h"

namespace {

// Records the platform steps in the order the entry point takes them.
class RecordingPlatform : public EntryPointPlatform {
 public:
  // Lifecycle calls push a step name, while text sent to the view goes to viewLines, so the step
  // list shows only the order of calls.
  void CreateInfoView() override { steps.push_back("info view"); }
  void AppendToInfoView(const char* text) override { viewLines.emplace_back(text); }
  void InitializeCom() override { steps.push_back("com init"); }
  void StoreModuleInstance() override { steps.push_back("instance"); }
  void PrepareShadow() override { steps.push_back("shadow"); }
  void CreateSetupDialog() override { steps.push_back("create dialog"); }
  void RunSetupDialog() override { steps.push_back("run dialog"); }
  void ReleaseSetupDialog() override { steps.push_back("release dialog"); }
  void UninitializeCom() override { steps.push_back("com uninit"); }

  std::vector<std::string> steps;
  std::vector<std::string> viewLines;
};

// The run reads its debug switches from this file, so writing it before RunEntryPoint changes what
// the run does.
void WriteDebugFile(const std::string& body) {
  std::ofstream(MachineFolder("Documents") + "/KesDebugConfig.ini") << body;
}

std::string LogFile() {
  std::string bytes;
  ReadWholeFile(
      AnsiToWide(MachineFolder("Documents") + "/Orvane/Orvane Downloader/Log/install.log"), bytes);
  return bytes;
}

// The log without its time prefixes, one entry per line.
std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  const std::string bytes = LogFile();
  size_t begin = 0;
  while (begin < bytes.size()) {
    size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(begin, end - begin);
    // A line whose characters 8 to 10 are " : " is taken to start with an 8-character time prefix,
    // and those first 11 characters are removed; shorter lines, such as empty ones, are kept as
    // they are.
    if (line.size() > 11 && line.compare(8, 3, " : ") == 0) line.erase(0, 11);
    lines.push_back(line);
    // A final newline ends the loop without adding an empty entry.
    begin = end + 1;
  }
  return lines;
}

// Each test starts from a machine without a log, debug file or settings.
class EntryPointTest : public testing::Test {
 protected:
  void SetUp() override { CleanMachine(); }
  void TearDown() override { CleanMachine(); }
  static void CleanMachine() {
    std::filesystem::remove_all(MachineFolder("Documents") + "/Orvane");
    std::filesystem::remove(MachineFolder("Documents") + "/KesDebugConfig.ini");
    std::filesystem::remove(MachineRoot() + "/machine.ini");
    // Without this, a true test mode cached by an earlier test would still be reported.
    ForgetSetupTestMode();
  }
};
using IsSetupTestModeTest = EntryPointTest;

TEST_F(EntryPointTest, StartsLogsRunsTheDialogAndEnds) {
  RecordingPlatform platform;
  EXPECT_EQ(RunEntryPoint(platform), 0);
  EXPECT_EQ(platform.steps,
            (std::vector<std::string>{"com init", "instance", "shadow", "create dialog",
                                      "run dialog", "release dialog", "com uninit"}));
  // The stand-in machine is 64-bit unless its settings say otherwise.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"", "", std::string(40, '-'), "Init Log OK.",
                                                  "Setup Init. Version 1.0.6.0",
                                                  "System Mode : x64", "Exit app."}));
  // With no debug file, nothing is sent to the info view.
  EXPECT_TRUE(platform.viewLines.empty());
}

TEST_F(EntryPointTest, DebugFileShowsTheViewAndTestMode) {
  WriteDebugFile("[root]\nshow_info_view=1\nsetup_test_mode=1\n");
  RecordingPlatform platform;
  RunEntryPoint(platform);
  // The info view is created before COM is initialised.
  EXPECT_EQ(platform.steps.front(), "info view");
  // The view receives the test-mode text with its newline, while in the log that newline leaves
  // the empty entry checked as lines[7].
  EXPECT_EQ(platform.viewLines,
            (std::vector<std::string>{"Setup Init. Version 1.0.6.0", "System Mode : x64",
                                      "Test Mode : true\n", "Exit app."}));
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[5], "System Mode : x64");
  EXPECT_EQ(lines[6], "Test Mode : true");
  EXPECT_EQ(lines[7], "");
}

TEST_F(EntryPointTest, SwitchesAreOnOnlyForExactlyOne) {
  // The language value is still read under "[ROOT]", so the section name is matched regardless of
  // case; the values 2 and 0 both leave a switch off.
  WriteDebugFile("[ROOT]\nshow_info_view=2\nsetup_test_mode=0\nsetup_test_language=1041\n");
  RecordingPlatform platform;
  RunEntryPoint(platform);
  EXPECT_EQ(platform.steps.front(), "com init");  // no info view with 2
  EXPECT_EQ(LogFile().find("Test Mode"), std::string::npos);
  EXPECT_EQ(ReadDebugValue(kSwitchSetupTestLanguage), 1041);
}

TEST_F(EntryPointTest, ThirtyTwoBitSystemMode) {
  std::ofstream(MachineRoot() + "/machine.ini") << "processor_architecture=0\n";
  RecordingPlatform platform;
  RunEntryPoint(platform);
  // The search includes the separator and the newline, so it matches a whole log entry.
  EXPECT_NE(LogFile().find(" : System Mode : x86\n"), std::string::npos);
}

TEST_F(IsSetupTestModeTest, TrueIsRememberedFalseIsReadAgain) {
  EXPECT_FALSE(IsSetupTestMode());
  WriteDebugFile("[root]\nsetup_test_mode=1\n");
  // The earlier false result was not cached, so the new file is read.
  EXPECT_TRUE(IsSetupTestMode());
  WriteDebugFile("[root]\nsetup_test_mode=0\n");
  // Once true, the answer is kept even after the file says 0.
  EXPECT_TRUE(IsSetupTestMode());
}

}  // namespace
