// The whole run natively: the controller with the real services, the real
// download engine against a loopback mirror and the real package installer on
// the host stand-in. The countdown runs out, the package is downloaded,
// verified and installed, the thank-you page is opened, the product started
// and the end report says success. Only the report service, the cookie-token
// lookup and the pauses are replaced.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "config/localized_text.h"
#include "download/download_types.h"
#include "net/mirror/mirror_process.h"
#include "setup/setup_controller.h"
#include "setup/setup_services.h"
#include "stats/json_doc.h"
#include "system/md5.h"
#include "system/text_convert.h"
#include "unit/install/package_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace package_test;

// Records which controls are shown and checked under one mutex, since the controller's worker
// thread and the test thread can both reach it. Every message box fails the test, every question
// is answered yes, and closes and the dialog's end are counted for the final checks.
class RecordingWindow : public ISetupWindow {
 public:
  void ShowControl(SetupControl c, bool show) override { Set(shown_, c, show); }
  void EnableControl(SetupControl, bool) override {}
  void SetControlText(SetupControl, const std::wstring&) override {}
  void SetChecked(SetupControl c, bool checked) override { Set(checks_, c, checked); }
  bool IsChecked(SetupControl c) override {
    std::lock_guard<std::mutex> hold(lock_);
    // operator[] inserts false for a control never set, so an untouched check box reads as
    // unchecked.
    return checks_[c];
  }
  void StyleFinishedPage() override {}
  std::wstring GetFolderText() override { return folder_; }
  void SetFolderText(const std::wstring& folder) override { folder_ = folder; }
  void SetTimer(int, unsigned) override {}
  void KillTimer(int) override {}
  void SetDesignHeight(int) override {}
  void Minimize() override {}
  bool AskQuestion(const std::wstring&, const std::wstring&, const std::wstring&,
                   const std::wstring&) override {
    return true;
  }
  // Any message box during the run becomes a test failure, with its text in the failure output.
  void ShowMessage(const std::wstring&, const std::wstring& text, const std::wstring&) override {
    ADD_FAILURE() << "message: " << WideToAnsi(text);
  }
  void ShowPlainMessage(const std::wstring& text, const std::wstring&) override {
    ADD_FAILURE() << "plain message: " << WideToAnsi(text);
  }
  void PostClose() override { ++closes; }
  // Only sleeps 1 ms, since no message loop runs in the test.
  void AnswerSentMessages(unsigned) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void WriteInfoView(const std::string&) override {}
  void Hide() override {}
  void EndDialog() override { ended = true; }
  void Invalidate() override {}

  // Counted by PostClose; the first test expects exactly one close to be posted by the time the
  // worker is joined.
  std::atomic<int> closes{0};
  std::atomic<bool> ended{false};

 private:
  void Set(std::map<SetupControl, bool>& map, SetupControl c, bool value) {
    std::lock_guard<std::mutex> hold(lock_);
    map[c] = value;
  }
  std::mutex lock_;
  std::map<SetupControl, bool> shown_, checks_;
  std::wstring folder_;
};

// Feeds the controller a fixed descriptor and release line and accepts the start report without
// sending it. Under lock, it records the end report, each opened URL and each started program as
// "program|arguments" for the test to check.
class LoopbackServices : public SystemSetupServices {
 public:
  explicit LoopbackServices(std::string descriptor) : descriptor_(std::move(descriptor)) {}
  std::string LoadDescriptorText(bool) override { return descriptor_; }
  std::string LoadReleaseText(bool) override { return "1.1.4.1 official (01/09/2022)"; }
  bool SendStartReport(StatsRecord&) override { return true; }
  bool SendEndReport(StatsRecord& record, const FinishOptions& options) override {
    std::lock_guard<std::mutex> hold(lock);
    endStatus = record.GetInstallStatus();
    endOptions = options;
    endReport = record.BuildEndReportText(options);
    return true;
  }
  void LookUpCookieToken(StatsRecord&, const std::wstring&) override {}
  // The 42 returned here is expected back as the end report's shellExecuteResult, which ties the
  // opened page to the report.
  intptr_t OpenUrl(const std::string& url) override {
    std::lock_guard<std::mutex> hold(lock);
    opened.push_back(url);
    return 42;
  }
  bool RunAsShellUser(const std::wstring& program, const std::wstring& arguments) override {
    std::lock_guard<std::mutex> hold(lock);
    started.push_back(WideToAnsi(program) + "|" + WideToAnsi(arguments));
    return true;
  }

  std::mutex lock;
  std::vector<std::string> opened, started;
  std::string endStatus;
  FinishOptions endOptions;
  std::string endReport;  // the document the end report posts

 private:
  std::string descriptor_;
};

// Builds the descriptor the controller reads: the package size, one mirror URL and a hash list.
// The list's first entry is the MD5 of the whole package, followed by one MD5 per kDigestBlockSize
// block. For a package of 2.5 blocks the list holds 1 + 3 = 4 digests and says size="4".
std::string Descriptor(const std::string& bytes, const std::string& url) {
  std::string xml = "<download version=\"1\" size=\"" + std::to_string(bytes.size()) +
                    "\" name=\"1061_1141_x/pkg.exe\"><url size=\"1\"><item_0 value=\"" + url +
                    "\"/></url>";
  std::vector<std::string> digests{DigestToHex(Md5Digest(bytes.data(), bytes.size()), true)};
  for (size_t at = 0; at < bytes.size(); at += kDigestBlockSize) {
    // The last block is cut to what remains, so a package that is not a whole number of blocks
    // still gets a digest for its tail.
    const size_t length = std::min<size_t>(kDigestBlockSize, bytes.size() - at);
    digests.push_back(DigestToHex(Md5Digest(bytes.data() + at, length), true));
  }
  xml += "<hash size=\"" + std::to_string(digests.size()) + "\">";
  for (size_t i = 0; i < digests.size(); ++i) {
    xml += "<item_" + std::to_string(i) + " value=\"" + digests[i] + "\"/>";
  }
  return xml + "</hash></download>";
}

TEST(SetupFlow, TheCountdownRunsOutAndTheProductIsDownloadedInstalledAndStarted) {
  SelectLanguage(L"Orvane Downloader", 0x0409);
  const std::string root = Scratch("setup_flow");
  const std::string src = root + "/product";
  WriteBytes(src + "/Orvane Downloader.exe", "main executable");
  WriteBytes(src + "/devcon.exe", "token checker");
  WriteBytes(src + "/data/readme.txt", std::string(3 << 20, 'r'));  // several blocks
  ASSERT_TRUE(
      MakeArchive(src, root + "/product.7z", {"Orvane Downloader.exe", "devcon.exe", "data"}));
  // The same package bytes are served by the mirror and hashed into the descriptor, so the
  // download verifies only if the mirror hands them over unchanged.
  const std::string package = LayOutPackage(FakeUninstaller(), ReadBytes(root + "/product.7z"));
  WriteBytes(root + "/pkg.exe", package);

  // Serves pkg.exe on a loopback address under /download/pkg.exe; the test stops at once if the
  // process did not start.
  mirror_test::MirrorProcess mirror(
      {"--file", root + "/pkg.exe", "--bind", "127.0.0.10", "--url-path", "/download/pkg.exe"});
  ASSERT_TRUE(mirror.IsRunning()) << mirror.Error();

  RecordingWindow window;
  LoopbackServices services(Descriptor(package, mirror.Url("/download/pkg.exe")));
  SetupController controller(window, services);
  controller.OnInitDialog(SetupIdentity{});
  // PackageSize must equal the package's byte count, the size the descriptor announced.
  EXPECT_EQ(controller.PackageSize(), package.size());
  // Runs kCountdownStart + 1 timer ticks, from 0 to kCountdownStart inclusive, so the countdown
  // runs out and the install starts without a click.
  for (int tick = 0; tick <= kCountdownStart; ++tick) controller.OnTimer(kCountdownTimer);
  EXPECT_NE(controller.Flow().Page(), kPageWelcome);  // started by the 31st tick
  // Waits for the controller's worker, so the download, install and finish steps are all done
  // before the page and files are checked.
  controller.JoinWorker();

  EXPECT_EQ(controller.Flow().Page(), kPageFinished);
  EXPECT_TRUE(controller.Download().Finished());
  EXPECT_EQ(controller.Download().Percent(), 100);
  const std::string installed = WideToAnsi(controller.ProgramFolder());
  // 3u << 20 is the 3145728 bytes written into readme.txt, so the file came through archive,
  // package and install whole.
  EXPECT_EQ(ReadBytes(installed + "/data/readme.txt").size(), 3u << 20);
  EXPECT_TRUE(fs::exists(installed + "/uninstall.exe"));
  EXPECT_TRUE(fs::exists(installed + "/devcon.exe"));
  {
    std::lock_guard<std::mutex> hold(services.lock);
    ASSERT_EQ(services.opened.size(), 1u);
    // Exactly one page is opened, recognized by its c_ad value.
    EXPECT_NE(services.opened[0].find("c_ad=orvane_orvane_downloader_thankyou"), std::string::npos);
    ASSERT_EQ(services.started.size(), 1u);
    // The product is started once from the install folder: a backslash joins folder and file name,
    // and the arguments begin with a space, exactly as RunAsShellUser received them.
    EXPECT_EQ(services.started[0], installed + "\\Orvane Downloader.exe| --installmode --runapp");
  }
  EXPECT_EQ(window.closes.load(), 1);
  // Closing after the finished page ends the dialog and sends the end report checked below; its
  // fields are read under the same lock the services write them with.
  controller.OnClose();
  EXPECT_TRUE(window.ended);
  std::lock_guard<std::mutex> hold(services.lock);
  EXPECT_EQ(services.endStatus, "success");
  EXPECT_TRUE(services.endOptions.autoInstall);
  EXPECT_TRUE(services.endOptions.autoRunApp);
  EXPECT_EQ(services.endOptions.shellExecuteResult, 42);
}

// Closed while the package arrives: the end report carries the progress the
// sampler last took before the close, not zeros from a stopped engine.
TEST(SetupFlow, ClosedDuringTheDownloadTheEndReportCarriesTheSampledProgress) {
  SelectLanguage(L"Orvane Downloader", 0x0409);
  const std::string root = Scratch("setup_flow_close");
  std::string bytes(2 << 20, '\0');
  // Each byte depends on its offset and on which 4096-byte stretch it lies in, so the data is not
  // one repeated value.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  WriteBytes(root + "/pkg.exe", bytes);
  // 256 KiB/s: the package takes about eight seconds.
  mirror_test::MirrorProcess mirror({"--file", root + "/pkg.exe", "--bind", "127.0.0.10",
                                     "--url-path", "/download/pkg.exe", "--bandwidth", "262144"});
  ASSERT_TRUE(mirror.IsRunning()) << mirror.Error();

  RecordingWindow window;
  LoopbackServices services(Descriptor(bytes, mirror.Url("/download/pkg.exe")));
  SetupController controller(window, services);
  controller.OnInitDialog(SetupIdentity{});
  for (int tick = 0; tick <= kCountdownStart; ++tick) controller.OnTimer(kCountdownTimer);
  // Until a tenth has arrived (bounded, should the mirror not send).
  for (int wait = 0; wait < 600 && controller.Download().Percent() < 10; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(controller.Download().Percent(), 10);
  // Below 100 the transfer is still running, so the close below lands mid-download.
  ASSERT_LT(controller.Download().Percent(), 100);
  // Closing mid-download ends the dialog and sends the end report checked below.
  controller.OnClose();
  EXPECT_TRUE(window.ended);

  std::lock_guard<std::mutex> hold(services.lock);
  EXPECT_EQ(services.endStatus, "donwload_cancel");
  JsonDoc report;
  // The end report is JSON; its install object must carry progress_rate, speed and average_speed
  // as integers.
  ASSERT_TRUE(report.Parse(services.endReport)) << services.endReport;
  JsonView install;
  ASSERT_TRUE(report.GetObject("install", install));
  int64_t percent = -1, speed = -1, average = -1;
  ASSERT_TRUE(install.GetInt64("progress_rate", percent));
  ASSERT_TRUE(install.GetInt64("speed", speed));
  ASSERT_TRUE(install.GetInt64("average_speed", average));
  // Strictly between 0 and 100 means the reported progress is a mid-transfer sample, neither the
  // empty nor the full state.
  EXPECT_GT(percent, 0);
  EXPECT_LT(percent, 100);
  EXPECT_GT(speed, 0);  // the transfer was running at the last sample
  EXPECT_GT(average, 0);
}

}  // namespace
