// The held file on the host: what it refuses to open (a link at the name or
// on the way), and what a second process can and cannot do to it while it is
// held. The host has no share modes: the second process's rename, delete
// and swap succeed on the name, but the held descriptor keeps reading the
// bytes it held, and its lock is refused. The share modes themselves are
// tested under Wine (tests/wine/system/held_file_unittest.cpp).
#include "system/held_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "system/text_convert.h"
#include "unit/system/machine_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadName(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteName(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadHeld(const HeldFile& file) {
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  if (!bytes.empty() && !file.ReadAt(0, &bytes[0], bytes.size())) return "<unreadable>";
  return bytes;
}

// Runs `body` in a child process; its exit code (0 to 255), -1 when it died.
template <typename Body>
int InChild(Body body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class HeldFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MachineRoot() + "/held";
    outside_ = MachineRoot() + "/held-outside";
    fs::remove_all(folder_);
    fs::remove_all(outside_);
    fs::create_directories(folder_);
    fs::create_directories(outside_);
    WriteName(outside_ + "/precious.txt", "precious");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::remove_all(outside_, ignored);
  }
  std::string folder_, outside_;
};

TEST_F(HeldFileTest, MakesOrKeepsTheFileAndWritesAndReadsAtOffsets) {
  const std::string path = folder_ + "/target.bin";
  std::string error;
  {
    auto file = HeldFile::OpenForWriting(AnsiToWide(path), error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(file->Size(), 0u);
    ASSERT_TRUE(file->WriteAt(4, "4567", 4, error)) << error;
    ASSERT_TRUE(file->WriteAt(0, "0123", 4, error)) << error;
    EXPECT_EQ(ReadHeld(*file), "01234567");
    char two[2] = {};
    EXPECT_TRUE(file->ReadAt(6, two, 2));
    EXPECT_EQ(std::string(two, 2), "67");
    EXPECT_FALSE(file->ReadAt(7, two, 2)) << "a read past the end fails";
  }
  // Opened again, the bytes are kept until the holder cuts them.
  auto again = HeldFile::OpenForWriting(AnsiToWide(path), error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(ReadHeld(*again), "01234567");
  ASSERT_TRUE(again->SetLength(2, error)) << error;
  EXPECT_EQ(ReadName(path), "01");
}

// A link at the name, or a folder link on the way: refused, the link's
// target untouched, nothing made through it.
TEST_F(HeldFileTest, RefusesALinkAtTheNameOrOnTheWay) {
  fs::create_symlink(outside_ + "/precious.txt", folder_ + "/file-link");
  fs::create_symlink(outside_, folder_ + "/folder-link");
  // A hard link is no link to the path checks: its second name gives it away.
  fs::create_hard_link(outside_ + "/precious.txt", folder_ + "/hard-link");
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"/file-link", "a link is on the way"},
      {"/hard-link", "the file has more than one link"},
      {"/folder-link/precious.txt", "a link is on the way"},
      {"/folder-link/new.bin", "a link is on the way"},
  };
  for (const auto& k : cases) {
    std::string error;
    EXPECT_EQ(HeldFile::OpenForWriting(AnsiToWide(folder_ + k.name), error), nullptr) << k.name;
    EXPECT_EQ(error.rfind(k.why, 0), 0u) << k.name << ": " << error;
    // Reading refuses the same: what the name leads to is not read.
    EXPECT_EQ(HeldFile::OpenForReading(AnsiToWide(folder_ + k.name), error), nullptr) << k.name;
    EXPECT_EQ(error.rfind(k.why, 0), 0u) << k.name << ": " << error;
  }
  EXPECT_EQ(ReadName(outside_ + "/precious.txt"), "precious");
  EXPECT_FALSE(fs::exists(outside_ + "/new.bin")) << "a file made through a link is removed";
}

// A second process, between the verification and the end of the
// extraction: its lock is refused; its rename, delete or swap of the name
// change nothing the holder reads.
TEST_F(HeldFileTest, ASecondProcessCannotChangeWhatTheHolderReads) {
  const std::string path = folder_ + "/package.exe";
  std::string error;
  auto held = HeldFile::OpenForWriting(AnsiToWide(path), error);
  ASSERT_NE(held, nullptr) << error;
  ASSERT_TRUE(held->WriteAt(0, "verified bytes", 14, error)) << error;

  const int locked = InChild([&] {
    const int other = open(path.c_str(), O_RDWR);
    if (other < 0) return 2;
    return flock(other, LOCK_EX | LOCK_NB) == 0 ? 0 : (errno == EWOULDBLOCK ? 1 : 3);
  });
  EXPECT_EQ(locked, 1) << "the lock of a second process must be refused";

  const struct {
    const char* name;
    int (*attempt)(const std::string& path);
  } swaps[] = {
      {"rename away",
       [](const std::string& p) { return std::rename(p.c_str(), (p + ".away").c_str()); }},
      {"delete", [](const std::string& p) { return unlink(p.c_str()); }},
      {"swap in another file",
       [](const std::string& p) {
         WriteName(p + ".evil", "evil bytes!!!!");
         return std::rename((p + ".evil").c_str(), p.c_str());
       }},
  };
  for (const auto& swap : swaps) {
    SCOPED_TRACE(swap.name);
    if (!fs::exists(path)) WriteName(path, "other");  // a name for every attempt
    const int result = InChild([&] { return swap.attempt(path) == 0 ? 0 : 1; });
    EXPECT_GE(result, 0);
    EXPECT_EQ(ReadHeld(*held), "verified bytes");
  }
}

// Read through a handle of its own while another holds it for writing; a
// deletable file goes through its handle, and only while its name still
// names it.
TEST_F(HeldFileTest, ReadsAPlainFileAndDeletesThroughTheHandle) {
  const std::string path = folder_ + "/install.zip";
  std::string error;
  auto held = HeldFile::OpenForWriting(AnsiToWide(path), error, true, true);
  ASSERT_NE(held, nullptr) << error;
  ASSERT_TRUE(held->WriteAt(0, "zip bytes", 9, error)) << error;
  auto reader = HeldFile::OpenForReading(AnsiToWide(path), error);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_EQ(ReadHeld(*reader), "zip bytes");
  EXPECT_EQ(HeldFile::OpenForReading(AnsiToWide(folder_ + "/missing"), error), nullptr);

  ASSERT_TRUE(held->Delete(error)) << error;
  EXPECT_FALSE(fs::exists(path));

  // A file put at the name since is not the one held: it stays.
  auto second = HeldFile::OpenForWriting(AnsiToWide(path), error, true, true);
  ASSERT_NE(second, nullptr) << error;
  fs::rename(path, path + ".away");
  WriteName(path, "someone else's");
  EXPECT_FALSE(second->Delete(error));
  EXPECT_EQ(ReadName(path), "someone else's");
}

}  // namespace
