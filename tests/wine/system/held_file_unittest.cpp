// The held file's share modes on the Windows layer: while the setup holds the
// package, a second process cannot write, rename, delete or replace it, and
// the holder reads the bytes it wrote. A folder link on the way is refused
// (the wrapper's ORVANE_TEST_LINKS, see folder_links_unittest.cpp).
#include "system/held_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "wine/system/scratch_folder.h"

namespace {

std::string ReadHeld(const HeldFile& file) {
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  if (!bytes.empty() && !file.ReadAt(0, &bytes[0], bytes.size())) return "<unreadable>";
  return bytes;
}

std::string ReadName(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs `command` through cmd.exe as a second process and waits for it.
void RunSecondProcess(const std::wstring& command) {
  std::wstring line = L"cmd.exe /c " + command;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &process))
      << GetLastError();
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

TEST(HeldFileWin32Test, NoSecondWriterRenameOrDeleteWhileHeld) {
  ScratchFolder scratch(L"orvane-held");
  const std::wstring path = scratch / L"Orvane Downloader(1.1.4.1).exe";
  const std::wstring other = scratch / L"other.exe";
  { std::ofstream(other.c_str(), std::ios::binary) << "evil bytes!!!!"; }
  std::string error;
  auto held = HeldFile::OpenForWriting(path, error);
  ASSERT_NE(held, nullptr) << error;
  ASSERT_TRUE(held->WriteAt(0, "verified bytes", 14, error)) << error;

  // In this process: another handle that writes or deletes is refused.
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_FALSE(MoveFileExW(path.c_str(), (path + L".away").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));

  // A second process tries the same through the shell.
  const std::wstring quoted = L"\"" + path + L"\"";
  const std::wstring attempts[] = {
      L"del /f /q " + quoted,
      L"move /y " + quoted + L" \"" + path + L".away\"",
      L"move /y \"" + other + L"\" " + quoted,
      L"copy /y \"" + other + L"\" " + quoted,
      L"echo evil> " + quoted,
  };
  for (const std::wstring& attempt : attempts) {
    RunSecondProcess(attempt);
    EXPECT_EQ(ReadHeld(*held), "verified bytes");
    // The name still names the held file, and a reader (sharing writes, as
    // a plain reader does) sees the same bytes.
    EXPECT_EQ(ReadName(path), "verified bytes");
    EXPECT_EQ(GetFileAttributesW((path + L".away").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  held.reset();
  // Let go, the file is an ordinary file again.
  EXPECT_TRUE(DeleteFileW(path.c_str()));
}

// A file the open makes and its later checks refuse is deleted again; one
// that was there before stays. Refused here because the name opened (the
// folder's short name) is not the file's final path, as a folder swapped for
// a link after the first check would make it.
TEST(HeldFileWin32Test, AFileMadeAndThenRefusedIsDeletedAgain) {
  ScratchFolder scratch(L"orvane-held-made");
  const std::wstring folder = scratch / L"a folder with a long name";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  wchar_t shortName[MAX_PATH] = {};
  const DWORD length = GetShortPathNameW(folder.c_str(), shortName, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::wstring shortFolder(shortName, length);
  ASSERT_NE(shortFolder, folder);
  { std::ofstream((folder + L"\\there.bin").c_str(), std::ios::binary) << "there before"; }

  std::string error;
  EXPECT_EQ(HeldFile::OpenForWriting(shortFolder + L"\\made.bin", error), nullptr);
  EXPECT_EQ(error, "the file opened is not the one named");
  EXPECT_EQ(GetFileAttributesW((folder + L"\\made.bin").c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_EQ(HeldFile::OpenForWriting(shortFolder + L"\\there.bin", error), nullptr);
  EXPECT_EQ(error, "the file opened is not the one named");
  EXPECT_EQ(ReadName(folder + L"\\there.bin"), "there before");

  // One made and kept is held without DELETE access: a reader that shares
  // writing but not deleting still opens it.
  const auto held = HeldFile::OpenForWriting(folder + L"\\kept.bin", error);
  ASSERT_NE(held, nullptr) << error;
  EXPECT_NE(HeldFile::OpenForReading(folder + L"\\kept.bin", error), nullptr) << error;
}

TEST(HeldFileWin32Test, AFolderLinkOnTheWayIsRefused) {
  const wchar_t* root = _wgetenv(L"ORVANE_TEST_LINKS");
  ASSERT_NE(root, nullptr) << "ORVANE_TEST_LINKS is not set (run through run_win32_unittests)";
  const std::wstring links = root;
  const std::wstring cases[] = {links + L"\\folder-link\\precious.txt",
                                links + L"\\folder-link\\new.exe",
                                links + L"\\program\\sub\\new.exe"};
  for (const std::wstring& path : cases) {
    std::string error;
    EXPECT_EQ(HeldFile::OpenForWriting(path, error), nullptr);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(ReadName(links + L"\\outside\\precious.txt"), "precious\n");
  EXPECT_EQ(GetFileAttributesW((links + L"\\outside\\new.exe").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
