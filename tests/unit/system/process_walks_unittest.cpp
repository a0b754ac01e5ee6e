/*
 * Tests the process walks against FakeProcesses, which gives them a ProcessSources of three
 * callbacks: snapshot, terminate and imagePath. Each test builds a fake over Table(), may switch
 * off its snapshot or termination or fill paths_, and then calls IsProcessRunningFrom,
 * FindProcessByNameFrom or KillProcessByNameFrom. It checks the return value and the ids recorded
 * in terminated_ and queried_. The cases pin down that names match whole and without regard to
 * case, that the first entry counts only for Find, and that Kill ends only the first match. They
 * also show that the path filter is case-sensitive and that an unreadable path passes it.
 * SplitNameList is tested on its own.
 */
#include "system/process_walks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "system/processes.h"

namespace {

// A process table the walks run over, with a record of the terminations
// and path queries they make.
class FakeProcesses {
 public:
  explicit FakeProcesses(std::vector<ProcessEntry> entries) : entries_(std::move(entries)) {
    // The lambdas capture this, so a copy of the fake would still record into the original; each
    // test keeps its fake in place. A failed snapshot is signalled by returning false with out
    // left untouched.
    sources_.snapshot = [this](std::vector<ProcessEntry>& out) {
      if (!snapshotWorks_) return false;
      out = entries_;
      return true;
    };
    // The id is recorded before the result is returned, so tests see every attempt even when
    // terminateWorks_ makes it fail.
    sources_.terminate = [this](uint32_t id) {
      terminated_.push_back(id);
      return terminateWorks_;
    };
    // Every query is recorded. An id missing from paths_ gives an empty string, which the walks
    // treat as an unreadable path.
    sources_.imagePath = [this](uint32_t id) {
      queried_.push_back(id);
      const auto found = paths_.find(id);
      return found == paths_.end() ? std::wstring() : found->second;
    };
  }

  const ProcessSources& Sources() const { return sources_; }
  std::vector<uint32_t> terminated_;
  std::vector<uint32_t> queried_;
  std::map<uint32_t, std::wstring> paths_;
  bool snapshotWorks_ = true;
  bool terminateWorks_ = true;

 private:
  std::vector<ProcessEntry> entries_;
  ProcessSources sources_;
};

// Entry 0 stands for the idle process. Three entries match orvane.exe: 100, 300 and 400, in mixed
// case.
std::vector<ProcessEntry> Table() {
  return {{0, L"Idle.exe"},    {4, L"System"},       {100, L"Orvane.exe"},
          {200, L"other.exe"}, {300, L"ORVANE.EXE"}, {400, L"Orvane.exe"}};
}

TEST(ProcessWalks, NamesCompareWholeAndWithoutCase) {
  FakeProcesses fake(Table());
  struct Case {
    const wchar_t* name;
    bool running;
  };
  // A leading tab or blank, a trailing blank, a missing extension, a suffix and the empty name all
  // fail, so names are neither trimmed nor matched in part.
  const Case cases[] = {
      {L"orvane.exe", true},   {L"OTHER.EXE", true}, {L"\torvane.exe", false},
      {L" orvane.exe", false}, {L"orvane", false},   {L"orvane.exe ", false},
      {L"vane.exe", false},    {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsProcessRunningFrom(fake.Sources(), c.name), c.running) << c.name;
  }
}

TEST(ProcessWalks, TheFirstEntryCountsOnlyForFind) {
  FakeProcesses fake(Table());
  // The first entry stands for the system idle process.
  EXPECT_FALSE(IsProcessRunningFrom(fake.Sources(), L"idle.exe"));
  // Kill skips entry 0 like IsProcessRunning does, so nothing is terminated.
  EXPECT_FALSE(KillProcessByNameFrom(fake.Sources(), L"idle.exe", L""));
  EXPECT_TRUE(fake.terminated_.empty());
  uint32_t id = 99;
  ASSERT_TRUE(FindProcessByNameFrom(fake.Sources(), L"IDLE.EXE", id));
  EXPECT_EQ(id, 0u);
  ASSERT_TRUE(FindProcessByNameFrom(fake.Sources(), L"orvane.exe", id));
  EXPECT_EQ(id, 100u);  // the first match
  EXPECT_FALSE(FindProcessByNameFrom(fake.Sources(), L"missing.exe", id));
}

TEST(ProcessWalks, NoSnapshotFindsNothing) {
  FakeProcesses fake(Table());
  fake.snapshotWorks_ = false;
  uint32_t id = 0;
  EXPECT_FALSE(IsProcessRunningFrom(fake.Sources(), L"orvane.exe"));
  EXPECT_FALSE(FindProcessByNameFrom(fake.Sources(), L"orvane.exe", id));
  EXPECT_FALSE(KillProcessByNameFrom(fake.Sources(), L"orvane.exe", L""));
}

TEST(ProcessWalks, KillEndsOnlyTheFirstMatch) {
  FakeProcesses fake(Table());
  EXPECT_TRUE(KillProcessByNameFrom(fake.Sources(), L"orvane.exe", L""));
  // Only 100 is ended, though 300 and 400 match too.
  EXPECT_EQ(fake.terminated_, std::vector<uint32_t>{100});
  EXPECT_TRUE(fake.queried_.empty());  // no filter, no path read
}

TEST(ProcessWalks, FailedTerminationStillCountsAsTried) {
  FakeProcesses fake(Table());
  fake.terminateWorks_ = false;
  // Kill reports true because a termination was tried, even though it failed.
  EXPECT_TRUE(KillProcessByNameFrom(fake.Sources(), L"orvane.exe", L""));
  EXPECT_EQ(fake.terminated_, std::vector<uint32_t>{100});
}

TEST(ProcessWalks, FilterPicksByPathAndTakesUnreadablePaths) {
  struct Case {
    const char* label;
    std::map<uint32_t, std::wstring> paths;
    bool killed;
    std::vector<uint32_t> terminated;
  };
  const Case cases[] = {
      {"first path matches",
       {{100, L"C:\\Program Files\\Orvane\\Orvane.exe"}, {300, L"D:\\x\\ORVANE.EXE"}},
       true,
       {100}},
      {"skips to a later match",
       {{100, L"D:\\elsewhere\\Orvane.exe"}, {300, L"C:\\Program Files\\Orvane\\ORVANE.EXE"}},
       true,
       {300}},
      {"unreadable path qualifies", {{100, L"D:\\elsewhere\\Orvane.exe"}}, true, {300}},
      {"filter is case-sensitive",
       {{100, L"C:\\PROGRAM FILES\\ORVANE\\a"},
        {300, L"C:\\PROGRAM FILES\\ORVANE\\b"},
        {400, L"C:\\PROGRAM FILES\\ORVANE\\c"}},
       false,
       {}},
  };
  for (const Case& c : cases) {
    // A fresh fake for each case keeps terminated_ empty at the start.
    FakeProcesses fake(Table());
    fake.paths_ = c.paths;
    EXPECT_EQ(KillProcessByNameFrom(fake.Sources(), L"orvane.exe", L"Program Files\\Orvane"),
              c.killed)
        << c.label;
    // In the case-sensitive case, 400 also has a path, so no entry passes as unreadable and
    // nothing is ended.
    EXPECT_EQ(fake.terminated_, c.terminated) << c.label;
  }
}

TEST(NameList, SplitsAtEveryCommaWithoutTrimming) {
  struct Case {
    const char* list;
    std::vector<std::wstring> names;
  };
  const Case cases[] = {
      {"", {}},
      {"a.exe", {L"a.exe"}},
      {"a.exe,b.exe", {L"a.exe", L"b.exe"}},
      {"a.exe, b.exe,\tc.exe", {L"a.exe", L" b.exe", L"\tc.exe"}},
      {"a.exe,,b.exe,", {L"a.exe", L"", L"b.exe", L""}},
  };
  // An empty list gives no names, while a trailing or doubled comma gives an empty name.
  for (const Case& c : cases) EXPECT_EQ(SplitNameList(c.list), c.names) << c.list;
}

}  // namespace
