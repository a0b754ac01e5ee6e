/*
 * Checks how archive entry names are split into path parts and refused when they would escape the
 * output folder or name a Windows device, then runs the 7z extractor on real archives made by the
 * test helpers. The archives cover byte-exact unpacking of a solid BCJ2 over LZMA2 block,
 * replacing read-only files, refusing unsafe entries and links before any write, and error codes
 * for damaged or missing archives. A last test drives the command-line entry point and checks its
 * exit codes and callbacks. The fixture gives each test its own scratch folder and records every
 * percent the extractor reports.
 */
#include "setup/seven_zip_extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/archive_entry_name.h"
#include "setup/seven_zip_console.h"
#include "system/text_convert.h"
#include "unit/setup/package_test_support.h"

namespace fs = std::filesystem;
using namespace package_test;

namespace {

// A safe name returns true with its parts in order. Both "/" and "\" separate parts, and empty
// parts from doubled or trailing separators are dropped, so "sub//x/" gives {sub, x}. A refused
// name returns false with parts empty. Names are refused when they are empty, rooted, UNC, carry a
// drive or any colon (also "C:x.dll" and a stream suffix), or contain a part that is only dots and
// blanks, such as "..", ".", "..." or ". .".
TEST(ArchiveEntryNameTest, SplitsSafeNamesAndRefusesEscapes) {
  const struct {
    const wchar_t* name;
    bool safe;
    std::vector<std::wstring> parts;
  } cases[] = {
      {L"a.txt", true, {L"a.txt"}},
      {L"sub/deeper/r.bin", true, {L"sub", L"deeper", L"r.bin"}},
      {L"sub\\win\\r.bin", true, {L"sub", L"win", L"r.bin"}},
      {L"sub//x/", true, {L"sub", L"x"}},
      {L"..a/b..", true, {L"..a", L"b.."}},  // dots inside a name are fine
      {L"", false, {}},
      {L"/etc/passwd", false, {}},
      {L"\\Windows\\win.ini", false, {}},
      {L"\\\\server\\share\\x", false, {}},
      {L"C:\\Windows\\x.dll", false, {}},
      {L"C:x.dll", false, {}},
      {L"file.txt:stream", false, {}},
      {L"../x", false, {}},
      {L"a/../../x", false, {}},
      {L"a\\..\\..\\x", false, {}},
      {L"a/..", false, {}},
      {L"./x", false, {}},
      {L"a/.../x", false, {}},
      {L"a/. ./x", false, {}},
      {L"/", false, {}},
  };
  for (const auto& c : cases) {
    // parts starts non-empty, so each check also shows that the function clears it rather than
    // appending.
    std::vector<std::wstring> parts = {L"stale"};
    EXPECT_EQ(SplitArchiveEntryName(c.name, parts), c.safe) << WideToAnsi(c.name);
    EXPECT_EQ(parts, c.parts) << WideToAnsi(c.name);
  }
}

// Windows opens a device, not a file, for a name whose part before the
// first dot is a device name (any case, blanks before the dot, trailing dots
// and blanks, any extension): such an entry would "unpack" into the device.
TEST(ArchiveEntryNameTest, RefusesWindowsDeviceNames) {
  // Each name is refused in any case, inside a sub-folder, with blanks or dots before the first
  // dot or at the end, and also with COM0/LPT0, superscript digits and the CONIN$/CONOUT$ names.
  const wchar_t* const refused[] = {
      L"CON",      L"con",        L"nul.dll",      L"NUL.txt.bak", L"Aux.h",
      L"prn",      L"com1",       L"COM9.log",     L"lpt1",        L"LpT9.sys",
      L"nul ",     L"nul.",       L"nul . .",      L"CON .txt",    L"sub/nul.dll",
      L"sub\\aux", L"con/inside", L"a/b/LPT5.x.y", L"com\u00B9",   L"LPT\u00B3.txt",
      L"com0",     L"lpt0.txt",   L"CONIN$",       L"conout$.x",
  };
  for (const wchar_t* name : refused) {
    std::vector<std::wstring> parts = {L"stale"};
    EXPECT_FALSE(SplitArchiveEntryName(name, parts)) << WideToAnsi(name);
    EXPECT_TRUE(parts.empty()) << WideToAnsi(name);
  }
  // Names that only start like a device, or hold one elsewhere, are files.
  const wchar_t* const kept[] = {
      L"console",   L"nul_file",    L"null.dll", L"com10",    L"COM",    L"lpt",
      L"com",       L"auxiliary",   L"prn2.txt", L"x.nul",    L"my con", L"nul file.txt",
      L"a.con.txt", L"sub/connect", L"CONIN",    L"nulx.dll",
  };
  // These pass because the part before the first dot is not exactly a device name: "com10" and a
  // bare "COM" lack a single digit, "CONIN" lacks the "$", and in "x.nul" or "a.con.txt" the
  // device word comes after the first dot.
  for (const wchar_t* name : kept) {
    std::vector<std::wstring> parts;
    EXPECT_TRUE(SplitArchiveEntryName(name, parts)) << WideToAnsi(name);
  }
}

class SevenZipExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A scratch folder per test name keeps one test's output away from another's. out_ is not
    // created here; a test creates it itself when it needs it to exist.
    root_ = Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    out_ = root_ + "/out";
  }

  // Converts the narrow paths to wide ones, appends each reported percent to percents_, and leaves
  // any error text in message_. The return value is one of the kSevenZip result codes.
  int Extract(const std::string& archive) {
    return ExtractSevenZipArchive(
        AnsiToWide(archive), AnsiToWide(out_),
        [this](int percent) { percents_.push_back(percent); }, message_);
  }

  std::string root_;
  std::string out_;
  std::string message_;
  std::vector<int> percents_;
};

// A tree with sub-folders, an empty folder, an empty file, a name beyond
// ASCII and executable code, in one solid block of BCJ2 over LZMA2: every
// file comes back byte for byte.
TEST_F(SevenZipExtractTest, SolidBcj2Lzma2ArchiveUnpacksByteForByte) {
  const std::string src = root_ + "/src";
  // 300000 pseudo-random bytes from a linear congruential generator with a fixed seed, keeping the
  // top byte of each state. The data is the same on every run and compresses poorly.
  std::string random(300000, '\0');
  uint32_t seed = 12345;
  for (char& c : random) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  WriteBytes(src + "/sub/deeper/r.bin", random);
  // A UTF-8 file name beyond ASCII, to check that names survive the round trip through the
  // archive.
  WriteBytes(src +
                 "/Gr\xC3\xBC\xC3\x9F"
                 "e \xC3\xB1 \xE6\x97\xA5\xE6\x9C\xAC.txt",
             "non-ASCII\n");
  WriteBytes(src + "/zero.dat", "");
  // Copies of host executables give the BCJ2 filter real machine code to transform.
  WriteBytes(src + "/prog.exe", ReadBytes("/bin/ls"));
  WriteBytes(src + "/sub/tool.exe", ReadBytes("/bin/cp"));
  fs::create_directories(src + "/empty");
  const std::string archive = root_ + "/a.7z";
  // LZMA2 as the method, BCJ2 as the filter and solid mode on, with "." adding the whole source
  // tree.
  ASSERT_TRUE(MakeArchive(src, archive, {"-m0=LZMA2", "-mf=BCJ2", "-ms=on", "."}));

  // The archive really is one solid block with both methods.
  const std::string listing = root_ + "/listing.txt";
  ASSERT_EQ(RunProgram({"7zz", "l", "-slt", archive}, root_, listing), 0);
  const std::string list = ReadBytes(listing);
  // "Blocks = 1" in the technical listing confirms that every file sits in one solid block.
  EXPECT_NE(list.find("Blocks = 1"), std::string::npos) << list;
  EXPECT_NE(list.find("BCJ2"), std::string::npos) << list;
  EXPECT_NE(list.find("LZMA2"), std::string::npos) << list;

  ASSERT_EQ(Extract(archive), kSevenZipOk) << message_;
  const auto expected = ReadTree(src);
  // ReadTree records empty folders too, so the comparison below also proves the empty folder was
  // recreated.
  EXPECT_EQ(expected.count("empty"), 1u);
  EXPECT_EQ(ReadTree(out_), expected);
  ASSERT_FALSE(percents_.empty());
  EXPECT_EQ(percents_.back(), 100);
  // Percents must rise strictly and end at 100.
  for (size_t i = 1; i < percents_.size(); ++i) EXPECT_GT(percents_[i], percents_[i - 1]);
}

// The old file is longer and read-only. Extraction must still replace it, leaving exactly the new
// three bytes with no old tail.
TEST_F(SevenZipExtractTest, ExistingFilesAreReplaced) {
  WriteBytes(root_ + "/src/a.txt", "new");
  ASSERT_TRUE(MakeArchive(root_ + "/src", root_ + "/a.7z", {"a.txt"}));
  WriteBytes(out_ + "/a.txt", "older and longer");
  fs::permissions(out_ + "/a.txt", fs::perms::owner_read);
  ASSERT_EQ(Extract(root_ + "/a.7z"), kSevenZipOk) << message_;
  EXPECT_EQ(ReadBytes(out_ + "/a.txt"), "new");
}

// Entries that lead outside the output folder: nothing at all is written,
// not even the harmless entries of the same archive.
TEST_F(SevenZipExtractTest, EscapingEntriesAreRefusedBeforeAnythingIsWritten) {
  const std::string src = root_ + "/src";
  WriteBytes(src + "/sub/good.txt", "good");
  WriteBytes(src + "/victim.txt", "absolute");
  // ":" and "\" are ordinary name characters on the host file system, so these files can be
  // archived under such names.
  WriteBytes(src + "/odd/C:evil.txt", "drive");
  WriteBytes(src + "/odd/..\\evil.txt", "backslash");
  struct Case {
    const char* name;
    std::string folder;
    std::vector<std::string> args;
  };
  // -spf stores the given paths in full, which puts an absolute path and a parent reference into
  // the first two archives. Those two also hold a harmless entry, which must not be written
  // either.
  const Case cases[] = {
      {"absolute", src, {"-spf", src + "/victim.txt", "sub/good.txt"}},
      {"parent", src + "/sub", {"good.txt", "-spf", "../victim.txt"}},
      {"drive", src + "/odd", {"C:evil.txt"}},
      {"backslash", src + "/odd", {"..\\evil.txt"}},
  };
  for (const Case& c : cases) {
    const std::string archive = root_ + "/" + c.name + ".7z";
    ASSERT_TRUE(MakeArchive(c.folder, archive, c.args)) << c.name;
  }
  // The victim is deleted after archiving, so an extraction that followed the absolute entry would
  // recreate it; the last check catches that.
  fs::remove(src + "/victim.txt");
  // The snapshot covers the whole scratch root, archives and output folder included, so a write
  // anywhere shows up as a difference.
  const auto before = ReadTree(root_);
  for (const Case& c : cases) {
    message_.clear();
    EXPECT_EQ(Extract(root_ + "/" + c.name + ".7z"), kSevenZipUnsafeEntry) << c.name;
    EXPECT_NE(message_.find("Unsafe path in archive : "), std::string::npos) << message_;
    fs::remove(out_);  // made before the refusal? then it must be empty
    EXPECT_EQ(ReadTree(root_), before) << c.name;
  }
  EXPECT_FALSE(fs::exists(src + "/victim.txt"));
}

// An entry named like a device is refused with the extraction error before
// anything is written, so no installation reports success with files missing.
TEST_F(SevenZipExtractTest, DeviceNamedEntriesAreRefusedBeforeAnythingIsWritten) {
  const std::string src = root_ + "/src";
  WriteBytes(src + "/a.txt", "first");
  WriteBytes(src + "/nul.dll", "device");
  WriteBytes(src + "/sub/COM1 .log", "device");
  const struct {
    const char* archive;
    std::vector<std::string> names;
  } cases[] = {{"nul.7z", {"a.txt", "nul.dll"}}, {"com.7z", {"a.txt", "sub"}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(MakeArchive(src, root_ + "/" + c.archive, c.names)) << c.archive;
  }
  for (const auto& c : cases) {
    message_.clear();
    EXPECT_EQ(Extract(root_ + "/" + c.archive), kSevenZipUnsafeEntry) << c.archive;
    EXPECT_NE(message_.find("Unsafe path in archive : "), std::string::npos) << message_;
    EXPECT_TRUE(ReadTree(out_).empty()) << c.archive;
  }
}

// A link inside the output folder is not followed.
TEST_F(SevenZipExtractTest, LinkInsideTheOutputFolderIsNotFollowed) {
  WriteBytes(root_ + "/src/link/x.txt", "x");
  WriteBytes(root_ + "/src/file.txt", "f");
  // The archive holds a folder "link" and a file "file.txt". Both names are already taken in the
  // output folder by links pointing outside: one to a folder and one to a file that does not
  // exist.
  ASSERT_TRUE(MakeArchive(root_ + "/src", root_ + "/a.7z", {"link", "file.txt"}));
  fs::create_directories(root_ + "/outside");
  fs::create_directories(out_);
  fs::create_directory_symlink(root_ + "/outside", out_ + "/link");
  fs::create_symlink(root_ + "/outside/f.txt", out_ + "/file.txt");
  EXPECT_EQ(Extract(root_ + "/a.7z"), kSevenZipUnsafeEntry);
  EXPECT_NE(message_.find("Link in the way : "), std::string::npos) << message_;
  // Nothing may arrive outside through either link.
  EXPECT_TRUE(ReadTree(root_ + "/outside").empty());
}

TEST_F(SevenZipExtractTest, DamagedAndMissingArchivesFail) {
  // 5000 equal bytes make an archive with little packed data, so one flipped byte at offset 40
  // lands in it.
  WriteBytes(root_ + "/src/a.bin", std::string(5000, 'a'));
  ASSERT_TRUE(MakeArchive(root_ + "/src", root_ + "/a.7z", {"a.bin"}));
  std::string bytes = ReadBytes(root_ + "/a.7z");
  bytes[40] = static_cast<char>(bytes[40] ^ 0x55);  // packed data: the CRC no longer matches
  WriteBytes(root_ + "/bad.7z", bytes);
  EXPECT_NE(Extract(root_ + "/bad.7z"), kSevenZipOk);
  // A failed check must not leave a partly written file behind.
  EXPECT_FALSE(fs::exists(out_ + "/a.bin"));
  WriteBytes(root_ + "/text.7z", "not an archive at all");
  EXPECT_EQ(Extract(root_ + "/text.7z"), kSevenZipNotArchive);
  // A missing archive is a read error, while a file that exists but is not a 7z archive is
  // reported as not an archive.
  EXPECT_EQ(Extract(root_ + "/missing.7z"), kSevenZipReadError);
}

// SevenZipAloneMain takes argv as a console program would: the program name, the "x" command, the
// archive and "-o" glued to the output folder. -p and -y are accepted. Another command, a missing
// -o or archive, an empty -o or an unknown switch such as -r give the command-line exit code, and
// an archive that does not exist gives the fatal one.
TEST(SevenZipConsoleTest, CommandLineErrorsAreReportedAsSuch) {
  const std::string root = Scratch("console");
  WriteBytes(root + "/src/a.txt", "a");
  ASSERT_TRUE(MakeArchive(root + "/src", root + "/a.7z", {"a.txt"}));
  const std::string archive = root + "/a.7z";
  const std::string output = "-o" + root + "/out";
  const std::string missing = root + "/none.7z";
  const struct {
    std::vector<const char*> argv;
    int exitCode;
  } cases[] = {
      {{"setup.exe", "x", archive.c_str(), output.c_str()}, kSevenZipExitOk},
      {{"setup.exe", "x", archive.c_str(), output.c_str(), "-psecret", "-y"}, kSevenZipExitOk},
      {{"setup.exe", "a", archive.c_str(), output.c_str()}, kSevenZipExitCommandLine},
      {{"setup.exe", "x", archive.c_str()}, kSevenZipExitCommandLine},
      {{"setup.exe", "x", output.c_str()}, kSevenZipExitCommandLine},
      {{"setup.exe", "x", archive.c_str(), output.c_str(), "-r"}, kSevenZipExitCommandLine},
      {{"setup.exe", "x", archive.c_str(), "-o"}, kSevenZipExitCommandLine},
      {{"setup.exe", "x", missing.c_str(), output.c_str()}, kSevenZipExitFatal},
  };
  for (const auto& c : cases) {
    std::vector<int> errors;
    std::vector<int> positions;
    SevenZipConsoleCallbacks callbacks;
    callbacks.progress = [&](int position) { positions.push_back(position); };
    callbacks.error = [&](int code) { errors.push_back(code); };
    std::string message;
    const int exitCode =
        SevenZipAloneMain(static_cast<int>(c.argv.size()), c.argv.data(), callbacks, &message);
    EXPECT_EQ(exitCode, c.exitCode) << c.argv.size() << " " << message;
    // Success reports exactly one progress position, 100, and no error; the second success case
    // extracts over the first one's a.txt. Each failure calls the error callback exactly once and
    // leaves a message.
    if (c.exitCode == kSevenZipExitOk) {
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(positions, std::vector<int>{100});
      EXPECT_EQ(ReadBytes(root + "/out/a.txt"), "a");
    } else {
      EXPECT_EQ(errors.size(), 1u);
      EXPECT_FALSE(message.empty());
    }
  }
}

}  // namespace
