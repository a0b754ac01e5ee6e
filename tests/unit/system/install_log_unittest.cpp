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
    std::filesystem::remove_all(outside_);
    folder_ = MachineFolder("Documents") + "/Orvane/Orvane Downloader/Log";
    // The entry point makes the folder (GetDocumentsSubPath, link guard).
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(outside_);
    path_ = AnsiToWide(folder_ + "/install.log");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(outside_, ignored);
  }
  std::string Contents() {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path_, bytes));
    return bytes;
  }
  std::string folder_;
  const std::string outside_ = MachineRoot() + "/log-outside";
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

// What a user's process can plant at the log before the run: a link at the
// name, a second (hard) link to another file, a link as the log folder. The
// log takes none of them: the file they lead to is untouched, nothing is
// made where they point, and the lines still reach the sink.
TEST_F(InstallLogTest, ALinkOrASecondNameAtTheLogIsRefused) {
  const std::string victim = outside_ + "/victim.txt";
  const std::string log = folder_ + "/install.log";
  const struct {
    const char* what;
    void (*plant)(const std::string& victim, const std::string& log, const std::string& folder,
                  const std::string& outside);
  } cases[] = {
      {"a symbolic link at the name",
       [](const std::string& v, const std::string& l, const std::string&, const std::string&) {
         std::filesystem::create_symlink(v, l);
       }},
      {"a hard link at the name",
       [](const std::string& v, const std::string& l, const std::string&, const std::string&) {
         std::filesystem::create_hard_link(v, l);
       }},
      {"a link as the log folder",
       [](const std::string&, const std::string&, const std::string& f, const std::string& o) {
         std::filesystem::remove_all(f);
         std::filesystem::create_directory_symlink(o, f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ASSERT_TRUE(WriteWholeFile(AnsiToWide(victim), "precious"));
    c.plant(victim, log, folder_, outside_);
    g_sunk.clear();
    {
      ILog planted(&FakeTick);
      planted.SetLineSink(&RecordingSink);
      planted.Init(path_);
      planted.WriteLine("a line");
    }
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(AnsiToWide(victim), bytes));
    EXPECT_EQ(bytes, "precious");
    EXPECT_FALSE(std::filesystem::exists(outside_ + "/install.log"));
    EXPECT_EQ(g_sunk, std::vector<std::string>{"a line"});
  }
}

// The file is held from Init on: a link swapped in for the log folder
// during the run sends no line where it points; they go on into the file
// that was opened.
TEST_F(InstallLogTest, LinesGoToTheFileHeldFromInit) {
  ILog log(&FakeTick);
  log.Init(path_);
  const std::string away = MachineFolder("Documents") + "/Orvane/Orvane Downloader/Log.away";
  std::filesystem::rename(folder_, away);
  std::filesystem::create_directory_symlink(outside_, folder_);
  log.WriteLine("after the swap");
  EXPECT_FALSE(std::filesystem::exists(outside_ + "/install.log"));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(AnsiToWide(away + "/install.log"), bytes));
  EXPECT_EQ(bytes, kHeader + "00:00:00 : after the swap\n");
  std::filesystem::remove(folder_);
  std::filesystem::remove_all(away);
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
  const std::string folder = MachineFolder("Documents") + "/Orvane/Orvane Downloader/Log";
  std::filesystem::create_directories(folder);
  const std::wstring path = AnsiToWide(folder + "/write_log.log");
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
