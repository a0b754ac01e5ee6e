#include "install/seven_zip_extract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/archive_entry_name.h"
#include "support/memory_read_at_source.h"
#include "system/held_file.h"
#include "system/text_convert.h"
#include "unit/install/package_test_support.h"

namespace fs = std::filesystem;
using namespace package_test;

namespace {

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
    std::vector<std::wstring> parts = {L"stale"};
    EXPECT_EQ(SplitArchiveEntryName(c.name, parts), c.safe) << WideToAnsi(c.name);
    EXPECT_EQ(parts, c.parts) << WideToAnsi(c.name);
  }
}

// Windows opens a device, not a file, for a name whose part before the
// first dot is a device name (any case, blanks before the dot, trailing dots
// and blanks, any extension): such an entry would "unpack" into the device.
TEST(ArchiveEntryNameTest, RefusesWindowsDeviceNames) {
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
  for (const wchar_t* name : kept) {
    std::vector<std::wstring> parts;
    EXPECT_TRUE(SplitArchiveEntryName(name, parts)) << WideToAnsi(name);
  }
}

class SevenZipExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    out_ = root_ + "/out";
  }

  // The archive file held open for reading, as the installation holds its
  // package.
  int Extract(const std::string& archive) {
    std::string error;
    const std::unique_ptr<HeldFile> held = HeldFile::OpenForReading(AnsiToWide(archive), error);
    EXPECT_TRUE(held) << error;
    if (!held) return kSevenZipReadError;
    return ExtractSevenZipArchive(
        *held, AnsiToWide(out_), [this](int percent) { percents_.push_back(percent); }, message_);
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
  std::string random(300000, '\0');
  uint32_t seed = 12345;
  for (char& c : random) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  WriteBytes(src + "/sub/deeper/r.bin", random);
  WriteBytes(src +
                 "/Gr\xC3\xBC\xC3\x9F"
                 "e \xC3\xB1 \xE6\x97\xA5\xE6\x9C\xAC.txt",
             "non-ASCII\n");
  WriteBytes(src + "/zero.dat", "");
  WriteBytes(src + "/prog.exe", ReadBytes("/bin/ls"));
  WriteBytes(src + "/sub/tool.exe", ReadBytes("/bin/cp"));
  fs::create_directories(src + "/empty");
  const std::string archive = root_ + "/a.7z";
  ASSERT_TRUE(MakeArchive(src, archive, {"-m0=LZMA2", "-mf=BCJ2", "-ms=on", "."}));

  // The archive really is one solid block with both methods.
  const std::string listing = root_ + "/listing.txt";
  ASSERT_EQ(RunProgram({"7zz", "l", "-slt", archive}, root_, listing), 0);
  const std::string list = ReadBytes(listing);
  EXPECT_NE(list.find("Blocks = 1"), std::string::npos) << list;
  EXPECT_NE(list.find("BCJ2"), std::string::npos) << list;
  EXPECT_NE(list.find("LZMA2"), std::string::npos) << list;

  ASSERT_EQ(Extract(archive), kSevenZipOk) << message_;
  const auto expected = ReadTree(src);
  EXPECT_EQ(expected.count("empty"), 1u);
  EXPECT_EQ(ReadTree(out_), expected);
  ASSERT_FALSE(percents_.empty());
  EXPECT_EQ(percents_.back(), 100);
  for (size_t i = 1; i < percents_.size(); ++i) EXPECT_GT(percents_[i], percents_[i - 1]);
}

TEST_F(SevenZipExtractTest, ExistingFilesAreReplaced) {
  WriteBytes(root_ + "/src/a.txt", "new");
  ASSERT_TRUE(MakeArchive(root_ + "/src", root_ + "/a.7z", {"a.txt"}));
  WriteBytes(out_ + "/a.txt", "older and longer");
  fs::permissions(out_ + "/a.txt", fs::perms::owner_read);
  ASSERT_EQ(Extract(root_ + "/a.7z"), kSevenZipOk) << message_;
  EXPECT_EQ(ReadBytes(out_ + "/a.txt"), "new");
}

// A file whose bytes fail their CRC leaves the earlier installation's file
// in its place, and nothing of its own.
TEST_F(SevenZipExtractTest, AFileFailingItsCrcLeavesTheOlderOne) {
  WriteBytes(root_ + "/src/a.bin", std::string(5000, 'n'));
  ASSERT_TRUE(MakeArchive(root_ + "/src", root_ + "/a.7z", {"-m0=Copy", "a.bin"}));
  std::string bytes = ReadBytes(root_ + "/a.7z");
  const size_t stored = bytes.find(std::string(5000, 'n'));
  ASSERT_NE(stored, std::string::npos);
  bytes[stored + 2500] = 'x';  // stored as is: only the CRC tells
  WriteBytes(root_ + "/bad.7z", bytes);
  WriteBytes(out_ + "/a.bin", "older");
  EXPECT_EQ(Extract(root_ + "/bad.7z"), kSevenZipCrcError) << message_;
  EXPECT_EQ(ReadBytes(out_ + "/a.bin"), "older");
  EXPECT_EQ(ReadTree(out_).size(), 1u);
}

// One solid Deflate block of two files of the same repeated byte: one match
// runs from the first file into the second, so the coder has read all its
// input when the first file is written and still holds the second's bytes.
TEST_F(SevenZipExtractTest, DeflateGivesWhatItHoldsWhenItsInputHasEnded) {
  WriteBytes(root_ + "/src/a.bin", std::string(300, 'a'));
  WriteBytes(root_ + "/src/b.bin", std::string(10, 'a'));
  ASSERT_TRUE(MakeArchive(root_ + "/src", root_ + "/a.7z",
                          {"-m0=Deflate", "-ms=on", "-mf=off", "a.bin", "b.bin"}));
  const std::string listing = root_ + "/listing.txt";
  ASSERT_EQ(RunProgram({"7zz", "l", "-slt", root_ + "/a.7z"}, root_, listing), 0);
  EXPECT_NE(ReadBytes(listing).find("Blocks = 1"), std::string::npos) << ReadBytes(listing);
  ASSERT_EQ(Extract(root_ + "/a.7z"), kSevenZipOk) << message_;
  EXPECT_EQ(ReadBytes(out_ + "/a.bin"), std::string(300, 'a'));
  EXPECT_EQ(ReadBytes(out_ + "/b.bin"), std::string(10, 'a'));
}

// Entries that lead outside the output folder: nothing at all is written,
// not even the harmless entries of the same archive.
TEST_F(SevenZipExtractTest, EscapingEntriesAreRefusedBeforeAnythingIsWritten) {
  const std::string src = root_ + "/src";
  WriteBytes(src + "/sub/good.txt", "good");
  WriteBytes(src + "/victim.txt", "absolute");
  WriteBytes(src + "/odd/C:evil.txt", "drive");
  WriteBytes(src + "/odd/..\\evil.txt", "backslash");
  struct Case {
    const char* name;
    std::string folder;
    std::vector<std::string> args;
  };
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
  fs::remove(src + "/victim.txt");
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
  ASSERT_TRUE(MakeArchive(root_ + "/src", root_ + "/a.7z", {"link", "file.txt"}));
  fs::create_directories(root_ + "/outside");
  fs::create_directories(out_);
  fs::create_directory_symlink(root_ + "/outside", out_ + "/link");
  fs::create_symlink(root_ + "/outside/f.txt", out_ + "/file.txt");
  EXPECT_EQ(Extract(root_ + "/a.7z"), kSevenZipUnsafeEntry);
  EXPECT_NE(message_.find("Link in the way : "), std::string::npos) << message_;
  EXPECT_TRUE(ReadTree(root_ + "/outside").empty());
}

TEST_F(SevenZipExtractTest, DamagedArchivesFail) {
  WriteBytes(root_ + "/src/a.bin", std::string(5000, 'a'));
  ASSERT_TRUE(MakeArchive(root_ + "/src", root_ + "/a.7z", {"a.bin"}));
  std::string bytes = ReadBytes(root_ + "/a.7z");
  bytes[40] = static_cast<char>(bytes[40] ^ 0x55);  // packed data: the CRC no longer matches
  WriteBytes(root_ + "/bad.7z", bytes);
  EXPECT_NE(Extract(root_ + "/bad.7z"), kSevenZipOk);
  EXPECT_FALSE(fs::exists(out_ + "/a.bin"));
  WriteBytes(root_ + "/text.7z", "not an archive at all");
  EXPECT_EQ(Extract(root_ + "/text.7z"), kSevenZipNotArchive);
}

// The streamed extractor over every method 7-Zip picks for programs and
// data, solid and not, and over damaged archives: the right files, or the
// error with no wrong file left and nothing written outside the folder. The
// archives are read from memory, through the extractor's source interface.
class SevenZipMethodTableTest : public SevenZipExtractTest {
 protected:
  void SetUp() override {
    SevenZipExtractTest::SetUp();
    src_ = root_ + "/src";
    // Programs (branch filters apply to them), a text larger than one write
    // piece and than the small dictionaries below, random bytes, an empty
    // file, an empty folder, a name beyond ASCII.
    WriteBytes(src_ + "/prog.exe", ReadBytes("/bin/ls"));
    WriteBytes(src_ + "/sub/tool.exe", ReadBytes("/bin/cp"));
    std::string text;
    for (int i = 0; text.size() < 1500000; ++i)
      text += "line " + std::to_string(i * 7919 % 100003) + "\n";
    WriteBytes(src_ + "/sub/deeper/text.txt", text);
    std::string random(200000, '\0');
    uint32_t seed = 99;
    for (char& c : random) {
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 24);
    }
    WriteBytes(src_ + "/r.bin", random);
    WriteBytes(src_ + "/zero.dat", "");
    WriteBytes(src_ + "/\xC3\xBC\xC3\x9F.txt", "non-ASCII\n");
    fs::create_directories(src_ + "/empty");
  }

  // The archive made with `options`, and 7zz's listing of it.
  std::string Make(const std::string& name, const std::vector<std::string>& options,
                   std::string& listing) {
    const std::string archive = root_ + "/" + name + ".7z";
    std::vector<std::string> args = options;
    args.push_back(".");
    EXPECT_TRUE(MakeArchive(src_, archive, args)) << name;
    const std::string list = root_ + "/" + name + ".txt";
    EXPECT_EQ(RunProgram({"7zz", "l", "-slt", archive}, root_, list), 0);
    listing = ReadBytes(list);
    return ReadBytes(archive);
  }

  int ExtractBytes(const std::string& bytes) {
    fs::remove_all(out_);
    message_.clear();
    const MemoryReadAtSource source(bytes);
    return ExtractSevenZipArchive(source, AnsiToWide(out_), nullptr, message_);
  }

  // Everything below the scratch folder but the output folder.
  std::map<std::string, std::string> Outside() const {
    auto tree = ReadTree(root_);
    for (auto it = tree.begin(); it != tree.end();) {
      it = it->first.rfind("out", 0) == 0 ? tree.erase(it) : std::next(it);
    }
    return tree;
  }

  std::string src_;
};

TEST_F(SevenZipMethodTableTest, EveryDefaultMethodSolidAndNotUnpacksByteForByte) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> listed;  // what 7zz says the archive holds
  } cases[] = {
      {"lzma2-solid", {"-m0=LZMA2", "-ms=on"}, {"LZMA2", "Blocks = 2"}},
      {"lzma2-nonsolid", {"-m0=LZMA2", "-ms=off"}, {"LZMA2", "Blocks = 5"}},
      {"lzma2-two-per-block", {"-m0=LZMA2", "-ms=2f", "-mf=off"}, {"LZMA2", "Blocks = 3"}},
      // Dictionaries far smaller than the text: the decoder wraps around.
      {"lzma2-small-dictionary", {"-m0=LZMA2:d=64k", "-mf=off"}, {"LZMA2:16"}},
      {"lzma-small-dictionary", {"-m0=LZMA:d=4k", "-mf=off"}, {"LZMA:12"}},
      {"lzma-bcj", {"-m0=LZMA", "-mf=BCJ"}, {"BCJ LZMA:"}},
      {"lzma2-bcj2", {"-m0=LZMA2", "-mf=BCJ2"}, {"BCJ2", "LZMA2", "LZMA:20:lc0:lp2"}},
      {"lzma-bcj2-nonsolid", {"-m0=LZMA", "-mf=BCJ2", "-ms=off"}, {"BCJ2", "Blocks = 5"}},
      {"ppmd", {"-m0=PPMd"}, {"PPMD:o6", "BCJ"}},
      {"ppmd-nonsolid", {"-m0=PPMd:mem=1m:o=32", "-ms=off", "-mf=off"}, {"PPMD:o32:mem20"}},
      {"deflate-bcj", {"-m0=Deflate"}, {"Deflate", "BCJ"}},
      {"deflate-nonsolid", {"-m0=Deflate", "-ms=off", "-mf=off"}, {"Deflate", "Blocks = 5"}},
      {"bzip2", {"-m0=BZip2"}, {"BZip2", "BCJ"}},
      {"bzip2-multithreaded", {"-m0=BZip2", "-mmt=2", "-mf=off"}, {"BZip2"}},
      {"copy", {"-m0=Copy", "-ms=on", "-mf=off"}, {"Copy"}},  // stored files are never solid
      {"copy-bcj", {"-m0=Copy"}, {"Copy", "BCJ"}},
      {"headers-plain", {"-mhc=off", "-m0=LZMA2"}, {"LZMA2"}},
  };
  const auto expected = ReadTree(src_);
  ASSERT_EQ(expected.count("empty"), 1u);
  ASSERT_EQ(expected.count("zero.dat"), 1u);
  for (const auto& c : cases) {
    std::string listing;
    const std::string bytes = Make(c.name, c.options, listing);
    for (const std::string& text : c.listed) {
      EXPECT_NE(listing.find(text), std::string::npos) << c.name << ": " << text << "\n" << listing;
    }
    const auto outside = Outside();
    EXPECT_EQ(ExtractBytes(bytes), kSevenZipOk) << c.name << ": " << message_;
    EXPECT_EQ(ReadTree(out_), expected) << c.name;
    EXPECT_EQ(Outside(), outside) << c.name;
  }
}

// Methods outside the list are refused before a file is written, whichever
// block holds them.
TEST_F(SevenZipMethodTableTest, OtherMethodsAreRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* listed;
  } cases[] = {
      {"arm64", {"-mf=ARM64"}, "ARM64"},
      {"delta", {"-mf=Delta:4"}, "Delta:4"},
      {"deflate64", {"-m0=Deflate64"}, "Deflate64"},
  };
  for (const auto& c : cases) {
    std::string listing;
    const std::string bytes = Make(c.name, c.options, listing);
    EXPECT_NE(listing.find(c.listed), std::string::npos) << c.name << "\n" << listing;
    EXPECT_EQ(ExtractBytes(bytes), kSevenZipUnsupported) << c.name << ": " << message_;
    EXPECT_TRUE(ReadTree(out_).empty()) << c.name;
  }
  // A sound first block, the refused method in the second (an update).
  const std::string mixed = root_ + "/mixed.7z";
  ASSERT_TRUE(MakeArchive(src_, mixed, {"-mf=off", "r.bin", "zero.dat"}));
  ASSERT_TRUE(MakeArchive(src_, mixed, {"-mf=ARM64", "prog.exe"}));
  const std::string list = root_ + "/mixed.txt";
  ASSERT_EQ(RunProgram({"7zz", "l", "-slt", mixed}, root_, list), 0);
  EXPECT_NE(ReadBytes(list).find("Blocks = 2"), std::string::npos) << ReadBytes(list);
  EXPECT_EQ(ExtractBytes(ReadBytes(mixed)), kSevenZipUnsupported) << message_;
  EXPECT_TRUE(ReadTree(out_).empty());
}

// A truncated archive, and damage in the middle of a solid block: the error,
// the files before the damage right, none with wrong bytes left behind.
TEST_F(SevenZipMethodTableTest, DamagedArchivesFailWithoutWrongFiles) {
  const auto expected = ReadTree(src_);
  std::string listing;
  const std::string lzma2 = Make("lzma2", {"-m0=LZMA2", "-mf=off", "-ms=on"}, listing);
  // One block: prog.exe, r.bin, the text, tool.exe, the short text.
  ASSERT_NE(listing.find("Blocks = 1"), std::string::npos) << listing;
  ASSERT_LT(listing.find("prog.exe"), listing.find("r.bin")) << listing;
  ASSERT_LT(listing.find("r.bin"), listing.find("text.txt")) << listing;
  // LZMA2 stores random bytes as they are: a byte of r.bin changed inside
  // the block decodes as well, only its CRC is wrong.
  const std::string random = expected.at("r.bin");
  const size_t randomAt = lzma2.find(random.substr(70000, 4096));
  ASSERT_NE(randomAt, std::string::npos);
  std::string wrongCrc = lzma2;
  wrongCrc[randomAt + 100] ^= 0x01;
  std::string corrupt = lzma2;
  corrupt[corrupt.size() / 3] ^= 0x55;
  const struct {
    const char* name;
    std::string bytes;
    std::vector<int> results;
  } cases[] = {
      {"truncated", lzma2.substr(0, lzma2.size() / 2), {kSevenZipInputEof}},
      {"truncated-header", lzma2.substr(0, lzma2.size() - 10), {kSevenZipInputEof}},
      {"wrong-crc-mid-block", wrongCrc, {kSevenZipCrcError}},
      {"damaged-lzma2", corrupt, {kSevenZipDataError, kSevenZipCrcError}},
  };
  for (const auto& c : cases) {
    const auto outside = Outside();
    const int result = ExtractBytes(c.bytes);
    EXPECT_NE(std::find(c.results.begin(), c.results.end(), result), c.results.end())
        << c.name << ": " << result << " " << message_;
    for (const auto& [name, bytes] : ReadTree(out_)) {
      EXPECT_EQ(bytes, expected.at(name)) << c.name << ": " << name;
    }
    EXPECT_EQ(Outside(), outside) << c.name;
  }
  // The wrong CRC is found when r.bin's last byte is written: the file
  // before it in the block is there, r.bin and the files after it are not.
  ASSERT_EQ(ExtractBytes(wrongCrc), kSevenZipCrcError);
  EXPECT_NE(message_.find("r.bin"), std::string::npos) << message_;
  EXPECT_EQ(ReadBytes(out_ + "/prog.exe"), expected.at("prog.exe"));
  EXPECT_FALSE(fs::exists(out_ + "/r.bin"));
  EXPECT_FALSE(fs::exists(out_ + "/sub/deeper/text.txt"));
}

}  // namespace
