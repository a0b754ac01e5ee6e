#include "system/install_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/text_convert.h"

namespace {

// A clock the tests move by hand.
uint32_t g_fakeTick = 0;
uint32_t FakeTick() { return g_fakeTick; }

std::vector<std::string> g_sunk;
int RecordingSink(const char* text) {
  g_sunk.emplace_back(text);
  return 1;
}

const std::string kHeader =
    "\n\n----------------------------------------\n"
    "00:00:00 : Init Log OK.\n";

class InstallLogTest : public testing::Test {
 protected:
  void SetUp() override {
    g_fakeTick = 0;
    g_sunk.clear();
    std::filesystem::remove_all(MachineFolder("Documents") + "/Orvane");
    folder_ = MachineFolder("Documents") + "/Orvane/Orvane Downloader/Log";
    path_ = AnsiToWide(folder_ + "/install.log");
  }
  std::string Contents() {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path_, bytes));
    return bytes;
  }
  std::string folder_;
  std::wstring path_;
};

TEST_F(InstallLogTest, TwoRunsAppendTwoSections) {
  {
    ILog log(&FakeTick);
    log.Init(path_);
    log.WriteLine("Setup Init. Version 1.0.6.0");
  }
  g_fakeTick = 5000000;  // a later run: its own clock starts at its Init
  ILog second(&FakeTick);
  second.Init(path_);
  second.WriteLine("Exit app.");
  EXPECT_EQ(Contents(), kHeader + "00:00:00 : Setup Init. Version 1.0.6.0\n" + kHeader +
                            "00:00:00 : Exit app.\n");
}

TEST_F(InstallLogTest, PrefixIsRunTimeAndMessagesKeepTheirOwnLineEnds) {
  ILog log(&FakeTick);
  g_fakeTick = 0xFFFFF000u;  // near the tick count's wrap
  log.Init(path_);
  g_fakeTick += 3725u * 1000u + 999u;  // wraps through zero
  EXPECT_EQ(log.TimePrefix(), "01:02:05 : ");
  log.WriteLine("Test Mode : true\n");
  g_fakeTick += 360000u * 1000u - 3725u * 1000u;
  log.WriteLine("long run");
  EXPECT_EQ(Contents(), kHeader + "01:02:05 : Test Mode : true\n\n100:00:00 : long run\n");
}

TEST_F(InstallLogTest, DeletedFolderIsCreatedAgain) {
  ILog log(&FakeTick);
  log.Init(path_);
  std::filesystem::remove_all(MachineFolder("Documents") + "/Orvane");
  log.WriteLine("after the folder was deleted");
  EXPECT_EQ(Contents(), "00:00:00 : after the folder was deleted\n");
}

TEST_F(InstallLogTest, SinkSeesEveryTextEvenWithoutAFile) {
  ILog log(&FakeTick);
  log.SetLineSink(&RecordingSink);
  log.WriteLine("before Init");  // no path yet: only the sink hears it
  log.Init(path_);
  log.WriteLine("line\n");
  EXPECT_EQ(g_sunk, (std::vector<std::string>{"before Init", "line\n"}));
  EXPECT_EQ(Contents(), kHeader + "00:00:00 : line\n\n");
}

TEST_F(InstallLogTest, ConcurrentWritersKeepLinesWhole) {
  ILog log(&FakeTick);
  log.Init(path_);
  const std::string a(3000, 'a');
  const std::string b(3000, 'b');
  std::thread first([&] {
    for (int i = 0; i < 200; ++i) log.WriteLine(a.c_str());
  });
  std::thread second([&] {
    for (int i = 0; i < 200; ++i) log.WriteLine(b.c_str());
  });
  first.join();
  second.join();
  const std::string bytes = Contents().substr(kHeader.size());
  size_t lines = 0;
  size_t begin = 0;
  while (begin < bytes.size()) {
    const size_t end = bytes.find('\n', begin);
    ASSERT_NE(end, std::string::npos);
    const std::string line = bytes.substr(begin, end - begin);
    EXPECT_TRUE(line == "00:00:00 : " + a || line == "00:00:00 : " + b) << "torn line";
    ++lines;
    begin = end + 1;
  }
  EXPECT_EQ(lines, 400u);
}

TEST(WriteLogTest, FormatsThroughTheProcessLogAndCutsLongMessages) {
  const std::wstring path =
      AnsiToWide(MachineFolder("Documents") + "/Orvane/Orvane Downloader/Log/write_log.log");
  GetLog().Init(path);
  WriteLog("Window Version : %d,%d", 10, 0);
  const std::string huge(20000, 'x');
  WriteLog("%s", huge.c_str());
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  const size_t first = bytes.find("Window Version : 10,0\n");
  ASSERT_NE(first, std::string::npos);
  const size_t body = bytes.find(" : x", first) + 3;
  const size_t end = bytes.find('\n', body);
  EXPECT_EQ(end - body, kMaxLogMessage);
}

}  // namespace
