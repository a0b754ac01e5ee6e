// RunMainExeInstall against a real process: the sample product's main
// program (built beside this test program, in samples/product) is copied
// under a name of its own, started with "runas" and waited for. (The 1800
// polls of a program that keeps running are tested on the host: here each
// poll is a process snapshot, and 1800 of them take minutes.)
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "install/package_installer.h"
#include "system/install_log.h"
#include "system/processes.h"

namespace fs = std::filesystem;

namespace {

class QuietObserver : public IInstallObserver {
 public:
  void OnInstallProgress(int) override {}
  void OnUnpackFailed() override {}
  void LookUpCookieToken(const std::wstring&) override {}
};

// Null outside a test, so CaptureLine drops any line logged while no fixture is active; SetUp
// points it at lines_ and TearDown clears it before lines_ is destroyed.
std::vector<std::string>*& CapturedLines() {
  static std::vector<std::string>* lines = nullptr;
  return lines;
}

int CaptureLine(const char* text) {
  if (CapturedLines() != nullptr) CapturedLines()->push_back(text);
  return 1;
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class MainExeInstallWin32Test : public ::testing::Test {
 protected:
  // The sample program must sit in samples/product beside this test program; an old folder with
  // the same process id is removed first so the copy starts fresh.
  void SetUp() override {
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path sample =
        fs::path(self).parent_path() / L"samples" / L"product" / L"Orvane Downloader.exe";
    ASSERT_TRUE(fs::exists(sample)) << "build the sample_product target first";
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    folder_ = fs::path(temp) / (L"orvane-main-exe-" + std::to_wstring(GetCurrentProcessId()));
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_);
    // The process id in the copy's name lets IsProcessRunning(name_) look for this test's copy
    // alone.
    name_ = L"OrvaneSample" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    fs::copy_file(sample, folder_ / name_);
    CapturedLines() = &lines_;
    // The pointer is set before the sink goes in, so no line reaches CaptureLine while the pointer
    // is still null.
    GetLog().SetLineSink(&CaptureLine);
  }
  void TearDown() override {
    // The sink is removed before the pointer is cleared, the reverse of SetUp.
    GetLog().SetLineSink(nullptr);
    CapturedLines() = nullptr;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Writes NAME.behaviour.txt beside the copy; this test writes exit=3 and then looks for exit
  // code 3 in the results.
  void SetBehaviour(const std::string& text) {
    std::ofstream(folder_ / (name_ + L".behaviour.txt")) << text;
  }

  fs::path folder_;
  std::wstring name_;
  QuietObserver observer_;
  std::vector<std::string> lines_;
};

TEST_F(MainExeInstallWin32Test, WaitsForTheProgramAndReadsItsExitCode) {
  SetBehaviour("exit=3\n");
  InstallChoices choices;
  // 42 must come back as /time:42 in the command line the copy records.
  choices.downloadSeconds = 42;
  PackageInstaller installer(observer_, choices);
  // Starts true, so the later EXPECT_FALSE shows the call wrote false.
  bool restart = true;
  ASSERT_TRUE(installer.RunMainExeInstall(folder_.wstring(), name_, true, restart));
  EXPECT_FALSE(restart);
  const std::string runs = ReadText(folder_ / (name_ + L".runs.txt"));
  EXPECT_NE(runs.find("3\t"), std::string::npos) << runs;
  EXPECT_NE(runs.find(" /install /new  --app-from official /time:42 "), std::string::npos) << runs;
  bool exitLogged = false;
  for (const std::string& line : lines_) {
    exitLogged =
        exitLogged || line.rfind("Run main exe install : ExitCode(3), nWaitCount(", 0) == 0;
  }
  EXPECT_TRUE(exitLogged);
  // Once the call has returned, no process with the copy's name may still be running.
  EXPECT_FALSE(IsProcessRunning(name_));
}

}  // namespace
