// Finding and stopping real processes of the host: copies of the sleep
// program under names that only this test process uses.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "system/processes.h"
#include "system/text_convert.h"
#include "unit/system/machine_test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Children running a copy of `sleep` named `name` in a folder of the machine
// root; every child still running is killed and reaped at the end.
class Sleepers {
 public:
  Sleepers(const std::string& folder, const std::string& name)
      : folder_(MachineRoot() + "/" + folder), path_(folder_ + "/" + name) {
    fs::create_directories(folder_);
    fs::copy_file(SleepProgram(), path_, fs::copy_options::overwrite_existing);
  }
  ~Sleepers() {
    for (const pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  pid_t Start() {
    char* argv[] = {const_cast<char*>(path_.c_str()), const_cast<char*>("300"), nullptr};
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, path_.c_str(), nullptr, nullptr, argv, environ), 0);
    children_.push_back(child);
    // Until the child has run exec, /proc shows the test program's image.
    WaitUntil([&] { return ImageOf(child) == path_; });
    return child;
  }

  // Children not yet ended, reaping those that were.
  std::vector<pid_t> Running() {
    std::vector<pid_t> running;
    for (const pid_t child : children_) {
      if (waitpid(child, nullptr, WNOHANG) == 0) running.push_back(child);
    }
    children_ = running;
    return running;
  }

  const std::string& Folder() const { return folder_; }

 private:
  static std::string SleepProgram() {
    for (const char* candidate : {"/bin/sleep", "/usr/bin/sleep"}) {
      if (fs::exists(candidate)) return candidate;
    }
    return "/bin/sleep";
  }
  static std::string ImageOf(pid_t child) {
    std::error_code error;
    const fs::path image = fs::read_symlink("/proc/" + std::to_string(child) + "/exe", error);
    return error ? std::string() : image.string();
  }
  template <typename Condition>
  static void WaitUntil(Condition condition) {
    for (int i = 0; i < 500 && !condition(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::string folder_;
  std::string path_;
  std::vector<pid_t> children_;
};

// A name no other test process uses.
std::string UniqueName(const std::string& stem) {
  return "orvane-" + stem + "-" + std::to_string(getpid()) + ".exe";
}

// KillProcessByName returns before the child is reaped; a killed child is
// gone from the process list at once (it is a zombie until reaped).
std::vector<pid_t> RunningAfterKill(Sleepers& sleepers, size_t expected) {
  std::vector<pid_t> running;
  for (int i = 0; i < 200; ++i) {
    running = sleepers.Running();
    if (running.size() == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return running;
}

TEST(HostProcesses, FindsAndStopsProcessesByName) {
  const std::string name = UniqueName("find");
  const std::wstring wide = AnsiToWide(name);
  Sleepers sleepers("find-sleepers", name);
  EXPECT_FALSE(IsProcessRunning(wide));
  uint32_t id = 0;
  EXPECT_FALSE(FindProcessByName(wide, id));
  EXPECT_FALSE(KillProcessByName(wide));

  const pid_t first = sleepers.Start();
  const pid_t second = sleepers.Start();
  EXPECT_TRUE(IsProcessRunning(wide));
  EXPECT_TRUE(IsProcessRunning(AnsiToWide("ORVANE-FIND-" + std::to_string(getpid()) + ".EXE")));
  EXPECT_FALSE(IsProcessRunning(L" " + wide));
  ASSERT_TRUE(FindProcessByName(wide, id));
  EXPECT_EQ(static_cast<pid_t>(id), std::min(first, second));

  // One process per call, the first in the list.
  EXPECT_TRUE(KillProcessByName(wide));
  EXPECT_EQ(RunningAfterKill(sleepers, 1), std::vector<pid_t>{std::max(first, second)});
  EXPECT_TRUE(IsProcessRunning(wide));
  EXPECT_TRUE(KillProcessByName(wide));
  EXPECT_TRUE(RunningAfterKill(sleepers, 0).empty());
  EXPECT_FALSE(IsProcessRunning(wide));
}

TEST(HostProcesses, PathFilterSparesProcessesElsewhere) {
  const std::string name = UniqueName("filter");
  const std::wstring wide = AnsiToWide(name);
  Sleepers sleepers("filter-sleepers", name);
  sleepers.Start();
  EXPECT_FALSE(KillProcessByName(wide, L"/no/such/folder/"));
  EXPECT_EQ(sleepers.Running().size(), 1u);
  // The process's path is its image's real path.
  const std::string folder = fs::canonical(sleepers.Folder()).string();
  EXPECT_TRUE(KillProcessByName(wide, AnsiToWide(folder + "/")));
  EXPECT_TRUE(RunningAfterKill(sleepers, 0).empty());
}

TEST(HostProcesses, TwoClosingRoundsLeaveOneOfThree) {
  const std::string name = UniqueName("close");
  const std::string other = UniqueName("other");
  Sleepers sleepers("close-sleepers", name);
  Sleepers bystander("other-sleepers", other);
  for (int i = 0; i < 3; ++i) sleepers.Start();
  bystander.Start();
  // A listed name with a leading blank matches nothing.
  const std::string list = name + ", " + other;
  CloseNamedProcesses(list);
  CloseNamedProcesses(list);
  EXPECT_EQ(RunningAfterKill(sleepers, 1).size(), 1u);
  EXPECT_EQ(bystander.Running().size(), 1u);
}

}  // namespace
