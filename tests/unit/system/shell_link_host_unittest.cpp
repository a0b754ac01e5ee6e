// Link records of the host.
#include <gtest/gtest.h>

#include <string>

#include "system/shell_link.h"
#include "unit/system/machine_test_support.h"

namespace {

// Every ShellLinkInfo field written by CreateShellLink must come back unchanged from
// ReadShellLink. This includes a description with a newline, a backslash and a non-ASCII
// character, and the numeric icon index, hot key and show command.
TEST(ShellLinkRecord, EveryFieldReadsBack) {
  ShellLinkInfo written;
  written.target = L"C:\\Program Files\\Orvane\\Orvane Downloader.exe";
  written.arguments = L"--a \"b c\"";
  written.workingFolder = L"C:\\Program Files\\Orvane";
  written.description = L"Line one\nline two \\ \u00e4";
  written.iconPath = L"C:\\icons\\app.ico";
  written.iconIndex = 3;
  written.hotKey = 0x0641;
  written.showCommand = 3;
  const std::wstring desktop = AnsiToWide(MachineRoot() + "/Desktop");
  // CreateShellLink takes a folder and a bare name; the record is read back from that name with
  // .lnk appended.
  ASSERT_TRUE(CreateShellLink(desktop, L"Orvane Downloader", written));
  ShellLinkInfo read;
  ASSERT_TRUE(ReadShellLink(desktop + L"/Orvane Downloader.lnk", read));
  EXPECT_EQ(read.target, written.target);
  EXPECT_EQ(read.arguments, written.arguments);
  EXPECT_EQ(read.workingFolder, written.workingFolder);
  EXPECT_EQ(read.description, written.description);
  EXPECT_EQ(read.iconPath, written.iconPath);
  EXPECT_EQ(read.iconIndex, 3);
  EXPECT_EQ(read.hotKey, 0x0641);
  EXPECT_EQ(read.showCommand, 3);
}

// Creating in a folder that does not exist fails. Reading fails both for a .lnk file that holds
// other text and for a file that is not there.
TEST(ShellLinkRecord, MissingFolderAndForeignFilesFail) {
  ShellLinkInfo link;
  link.target = L"C:\\a.exe";
  EXPECT_FALSE(CreateShellLink(AnsiToWide(MachineRoot() + "/missing"), L"a", link));
  const std::wstring other = AnsiToWide(MachineRoot() + "/Desktop/notes.lnk");
  ASSERT_TRUE(WriteWholeFile(other, "not a link"));
  EXPECT_FALSE(ReadShellLink(other, link));
  EXPECT_FALSE(ReadShellLink(AnsiToWide(MachineRoot() + "/Desktop/none.lnk"), link));
}

}  // namespace
