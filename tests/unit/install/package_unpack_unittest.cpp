/*
 * Tests UnpackPackage end to end. SetUp builds a small 7z archive from a source tree, a fixed
 * uninstaller and an empty machine Temp folder; each test lays out a package from them (sometimes
 * patching header fields by hand), writes it to a file and unpacks it through a HeldFile,
 * recording every callback event and keeping the UnpackResult in last_. Checks compare the
 * extracted tree with the source tree, the exact event sequence, captured log lines, the error
 * code and its name, and whether Temp stayed empty. A last test covers the mapping of install
 * error codes to names.
 */
#include "install/package_unpack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "install/install_error.h"
#include "install/package_header.h"
#include "lib/package_header_writer.h"
#include "support/memory_read_at_source.h"
#include "system/held_file.h"
#include "unit/install/package_test_support.h"
#include "unit/system/machine_test_support.h"

namespace fs = std::filesystem;
using namespace package_test;

namespace {

using Event = std::pair<int, int>;

// Each test gets its own scratch root; events_ and last_ carry state between Unpack calls within
// one test.
class PackageUnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scratch folder is named after the running test and is wiped and recreated, so leftovers
    // from an earlier run cannot affect the checks.
    root_ = Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    folder_ = root_ + "/Program";
    WriteBytes(root_ + "/src/bin/app.exe", std::string(2000, 'e'));
    WriteBytes(root_ + "/src/readme.txt", "read me\n");
    fs::create_directories(root_ + "/src/empty");
    // Archiving "." from inside src stores relative names (bin/app.exe, readme.txt, empty).
    // Because the empty folder is included, the ReadTree comparisons also check that folders come
    // out.
    ASSERT_TRUE(MakeArchive(root_ + "/src", root_ + "/a.7z", {"."}));
    archive_ = ReadBytes(root_ + "/a.7z");
    uninstaller_ = FakeUninstaller();
    // Temp starts empty so the later emptiness checks can only reflect what the unpack itself
    // created.
    fs::remove_all(MachineFolder("Temp"));
  }

  // Unpacks the package file as the installation does: held open for
  // reading, every byte read through the held handle.
  HResult Unpack(const std::string& package, const char* folder, bool writeUninstaller = true) {
    std::string error;
    // The package is opened by a wide path; on failure `error` holds the reason and is printed
    // with the expectation.
    const std::unique_ptr<HeldFile> held = HeldFile::OpenForReading(AnsiToWide(package), error);
    EXPECT_TRUE(held) << error;
    // An open failure returns without calling UnpackPackage, so last_ still holds the previous
    // result.
    if (!held) return kE_FAIL;
    // programFolder must live until UnpackPackage returns, since only its c_str is passed; a null
    // folder is passed as null so the header's folder name is used.
    const std::wstring programFolder = folder == nullptr ? L"" : AnsiToWide(folder);
    last_ = UnpackPackage(
        *held,
        [this](int code, int value, void* unused) {
          // The callback's third argument is expected to be null on every call.
          EXPECT_EQ(unused, nullptr);
          events_.emplace_back(code, value);
        },
        folder == nullptr ? nullptr : programFolder.c_str(), writeUninstaller);
    // Only the code is returned; the error kind and chosen folder are read from last_.
    return last_.code;
  }

  std::string WritePackage(const std::string& bytes) {
    const std::string path = root_ + "/package.exe";
    WriteBytes(path, bytes);
    return path;
  }

  // The events without the unpack progress (100) in between.
  std::vector<Event> MainEvents() const {
    std::vector<Event> main;
    for (const Event& e : events_) {
      // Progress events may come any number of times, so they are dropped to let tests compare the
      // rest exactly.
      if (e.first != kUnpackProgress) main.push_back(e);
    }
    return main;
  }

  // Matches a whole captured line, so trailing spaces and "\n" must be given as logged.
  bool Logged(const LogCapture& log, const std::string& line) const {
    return std::find(log.Lines().begin(), log.Lines().end(), line) != log.Lines().end();
  }

  std::string root_;
  std::string folder_;
  std::string archive_;
  std::string uninstaller_;
  // Events accumulate across Unpack calls; tests that loop clear them before each call.
  std::vector<Event> events_;
  // The result of the last Unpack.
  UnpackResult last_;
};

// The header names a folder, but the explicit folder takes precedence, as the programFolder check
// shows.
TEST_F(PackageUnpackTest, UnpacksTheArchiveAndWritesTheUninstallerBeside) {
  PackageHeader header;
  ASSERT_TRUE(SetHeaderText(header, PackageText::kFolderName, "Orvane Downloader"));
  const std::string package = WritePackage(LayOutPackage(uninstaller_, archive_, header));
  LogCapture log;
  ASSERT_EQ(Unpack(package, folder_.c_str()), kS_OK);

  auto tree = ReadTree(folder_);
  // The uninstaller as the package holds it, header offset included.
  EXPECT_EQ(tree["uninstall.exe"], ReadBytes(package).substr(0, uninstaller_.size()));
  const std::string bin = tree["uninstall.exe.bin"];
  // uninstall.exe.bin is a copy of the header exactly as it sits after the uninstaller.
  ASSERT_EQ(bin.size(), kPackageHeaderSize);
  EXPECT_EQ(bin, ReadBytes(package).substr(uninstaller_.size(), kPackageHeaderSize));
  tree.erase("uninstall.exe");
  tree.erase("uninstall.exe.bin");
  // With the two uninstaller files removed, the tree must equal the source, down to the "<dir>"
  // entry for the empty folder.
  EXPECT_EQ(tree, ReadTree(root_ + "/src"));

  EXPECT_EQ(events_.front(), Event(kUnpackStarted, 0));
  EXPECT_EQ(events_.back(), Event(kUnpackFinished, 0));
  // Besides progress, only the start and finish events occur on success.
  EXPECT_EQ(MainEvents().size(), 2u);
  EXPECT_NE(std::find(events_.begin(), events_.end(), Event(kUnpackProgress, 100)), events_.end());
  EXPECT_EQ(last_.programFolder, AnsiToWide(folder_));
  EXPECT_EQ(last_.error, kInstallNoError);
  for (const char* line :
       {"StrCpyW lpszProgram. \n", "Unpack file use buffer.\n", "Begin unpack file.\n",
        "begin run Unzip!", "end run Unzip!", "Finish unpack file.\n", "Write uninstall file.\n",
        "Write uninstall bin.\n"}) {
    EXPECT_TRUE(Logged(log, line)) << line;
  }
  EXPECT_TRUE(Logged(log, "lpszProgram path :" + folder_ + " \n"));
  // The archive is read in place: no copy of it was written.
  EXPECT_FALSE(Logged(log, "begin run WriteFile!"));
  // Temp has nothing in it afterwards.
  EXPECT_TRUE(ReadTree(MachineFolder("Temp")).empty());
}

// Without the uninstaller flag no uninstaller is written; nothing temporary
// is made (the archive is read in place, never copied out).
TEST_F(PackageUnpackTest, UninstallerOnlyOnRequestAndNoCopyOfTheArchiveAnywhere) {
  const std::string package = WritePackage(LayOutPackage(uninstaller_, archive_));
  // writeUninstaller is false, so neither uninstaller file should appear.
  ASSERT_EQ(Unpack(package, folder_.c_str(), false), kS_OK);
  EXPECT_FALSE(fs::exists(folder_ + "/uninstall.exe"));
  EXPECT_FALSE(fs::exists(folder_ + "/uninstall.exe.bin"));
  EXPECT_EQ(ReadBytes(folder_ + "/readme.txt"), "read me\n");
  EXPECT_TRUE(ReadTree(MachineFolder("Temp")).empty());
}

// The package handed over as a source is read only through it: a package
// that exists only in memory unpacks as its file does, uninstaller included.
TEST_F(PackageUnpackTest, PackageSourceIsReadOnlyThroughItself) {
  const std::string bytes = LayOutPackage(uninstaller_, archive_);
  // UnpackPackage takes any read-at source; here it gets the bytes from memory with no file behind
  // them.
  const MemoryReadAtSource package(bytes);
  ASSERT_EQ(UnpackPackage(
                package, [this](int code, int value, void*) { events_.emplace_back(code, value); },
                AnsiToWide(folder_).c_str(), true)
                .code,
            kS_OK);
  auto tree = ReadTree(folder_);
  EXPECT_EQ(tree["uninstall.exe"], bytes.substr(0, uninstaller_.size()));
  EXPECT_EQ(tree["uninstall.exe.bin"], bytes.substr(uninstaller_.size(), kPackageHeaderSize));
  tree.erase("uninstall.exe");
  tree.erase("uninstall.exe.bin");
  EXPECT_EQ(tree, ReadTree(root_ + "/src"));
  EXPECT_EQ(MainEvents(), (std::vector<Event>{{kUnpackStarted, 0}, {kUnpackFinished, 0}}));
}

TEST_F(PackageUnpackTest, WithoutFolderTheHeaderNamesOneBelowProgramFiles) {
  PackageHeader header;
  ASSERT_TRUE(SetHeaderText(header, PackageText::kFolderName, "Orvane Test Product"));
  const std::string package = WritePackage(LayOutPackage(uninstaller_, archive_, header));
  LogCapture log;
  // With a null folder the result folder is the header's name below the x86 Program Files folder
  // of the machine root.
  ASSERT_EQ(Unpack(package, nullptr), kS_OK);
  // The setup is a 32-bit program: on the default x64 machine that is the
  // x86 Program Files folder.
  const std::string expected = MachineFolder("Program Files (x86)") + "/Orvane Test Product";
  EXPECT_EQ(last_.programFolder, AnsiToWide(expected));
  EXPECT_TRUE(Logged(log, "GetProgramPath lpszProgram. \n"));
  EXPECT_EQ(ReadBytes(expected + "/readme.txt"), "read me\n");
}

// A link or a second (hard) link planted at uninstall.exe in the program
// folder: the uninstaller is not written through it, the file it leads to
// keeps its bytes, and the installation fails.
TEST_F(PackageUnpackTest, ALinkPlantedAtTheUninstallerIsNotWrittenThrough) {
  const std::string package = WritePackage(LayOutPackage(uninstaller_, archive_));
  const std::string victim = root_ + "/victim.dll";
  // Captureless lambdas convert to the plain function pointer each case stores.
  const struct {
    const char* what;
    void (*plant)(const std::string& victim, const std::string& name);
  } cases[] = {
      {"symbolic link",
       [](const std::string& v, const std::string& n) { fs::create_symlink(v, n); }},
      {"hard link", [](const std::string& v, const std::string& n) { fs::create_hard_link(v, n); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is rebuilt each round so that only the planted link is present before unpacking.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    WriteBytes(victim, "system bytes");
    c.plant(victim, folder_ + "/uninstall.exe");
    EXPECT_EQ(Unpack(package, folder_.c_str()), kE_FAIL);
    EXPECT_EQ(last_.error, kInstallInstallFileError);
    EXPECT_EQ(ReadBytes(victim), "system bytes");
    // The victim is removed so the next case starts by writing it afresh.
    fs::remove(victim);
  }
}

// The offset word at 32 may point at most 4096 bytes before the end: the
// header at the very end is read; one byte later is an OffsetError and no
// folder is touched.
TEST_F(PackageUnpackTest, HeaderOffsetMustLeaveRoomForTheWholeHeader) {
  // Uninstaller, archive, header last.
  PackageHeader header;
  // Unlike LayOutPackage, this layout puts the header after the archive, so the header occupies
  // the file's final bytes.
  SetUninstallerOffset(header, 0);
  SetUninstallerSize(header, static_cast<uint32_t>(uninstaller_.size()));
  SetArchiveOffset(header, uninstaller_.size());
  SetArchiveSize(header, archive_.size());
  std::string bytes = uninstaller_ + archive_;
  // headerAt is uninstaller size plus archive size, e.g. 1000 + A; length is headerAt plus
  // kPackageHeaderSize.
  const uint64_t headerAt = bytes.size();
  bytes.append(reinterpret_cast<const char*>(header.Data()), kPackageHeaderSize);
  const uint64_t length = bytes.size();

  const struct {
    uint64_t offset;
    bool valid;
  } cases[] = {
      {headerAt, true},       // the last 4096 bytes
      {headerAt + 1, false},  // within the last 4095 bytes
      {length - 1, false},   {length, false}, {0xFFFFFFFFFFFFF000ull, false},
  };
  for (const auto& c : cases) {
    // Only the offset word inside the uninstaller bytes changes between cases; the header itself
    // stays put.
    WriteLittleEndian64(reinterpret_cast<uint8_t*>(&bytes[kPackageHeaderOffsetPosition]), c.offset);
    const std::string package = WritePackage(bytes);
    fs::remove_all(folder_);
    // Cleared each round so the exact event comparison sees only this call.
    events_.clear();
    LogCapture log;
    const HResult result = Unpack(package, folder_.c_str());
    if (c.valid) {
      EXPECT_EQ(result, kS_OK) << c.offset;
      EXPECT_EQ(ReadBytes(folder_ + "/readme.txt"), "read me\n");
      continue;
    }
    EXPECT_EQ(result, kE_FAIL) << c.offset;
    // The failure comes before any folder work: start, then a failure event carrying 10001.
    EXPECT_EQ(events_, (std::vector<Event>{{kUnpackStarted, 0}, {kUnpackFailed, 10001}}));
    EXPECT_EQ(InstallErrorName(last_.error), "OffsetError");
    EXPECT_FALSE(fs::exists(folder_));
    char line[128];
    // The logged offset is the low 32 bits read as int; for 0xFFFFFFFFFFFFF000 the low 32 bits are
    // 0xFFFFF000, which prints as -4096.
    std::snprintf(line, sizeof line, "Offset error 10006  Offset - %d  file length- %d.\n",
                  static_cast<int>(static_cast<uint32_t>(c.offset)), static_cast<int>(length));
    EXPECT_TRUE(Logged(log, line)) << line;
  }
}

TEST_F(PackageUnpackTest, ShortFilesAreOffsetErrors) {
  // An empty file, 39 bytes (one short of the 8-byte offset word that ends at byte 40), and the
  // bare uninstaller, whose bytes 32 to 39 are zero.
  for (const std::string& bytes : {std::string(), std::string(39, 'x'), uninstaller_}) {
    events_.clear();
    EXPECT_EQ(Unpack(WritePackage(bytes), folder_.c_str()), kE_FAIL);
    EXPECT_EQ(last_.error, kInstallOffsetError) << bytes.size();
  }
}

TEST_F(PackageUnpackTest, ArchivePastTheEndIsAReadFileError) {
  PackageHeader header;
  std::string bytes = LayOutPackage(uninstaller_, archive_, header);
  // The archive as recorded ends one byte past the end of the file.
  const size_t headerAt = uninstaller_.size();
  // The archive size field is patched in place within the header that follows the uninstaller.
  WriteLittleEndian64(
      reinterpret_cast<uint8_t*>(&bytes[headerAt + package_header_field::kArchiveSize]),
      archive_.size() + 1);
  EXPECT_EQ(Unpack(WritePackage(bytes), folder_.c_str()), kE_FAIL);
  EXPECT_EQ(events_, (std::vector<Event>{{kUnpackStarted, 0}, {kUnpackFailed, 10001}}));
  EXPECT_EQ(InstallErrorName(last_.error), "ReadFileError");
  // Nothing is extracted when the recorded archive overruns the file.
  EXPECT_FALSE(fs::exists(folder_ + "/readme.txt"));

  // Likewise an offset beyond the end, whatever the size.
  WriteLittleEndian64(
      reinterpret_cast<uint8_t*>(&bytes[headerAt + package_header_field::kArchiveOffset]),
      0xFFFFFFFFFFFFFFF0ull);
  EXPECT_EQ(Unpack(WritePackage(bytes), folder_.c_str()), kE_FAIL);
  EXPECT_EQ(last_.error, kInstallReadFileError);
}

TEST_F(PackageUnpackTest, UninstallerOutsideThePackageIsAReadFileError) {
  std::string bytes = LayOutPackage(uninstaller_, archive_);
  // The 32-bit uninstaller size is set one past the whole package's length.
  WriteLittleEndian32(reinterpret_cast<uint8_t*>(
                          &bytes[uninstaller_.size() + package_header_field::kUninstallerSize]),
                      static_cast<uint32_t>(bytes.size() + 1));
  EXPECT_EQ(Unpack(WritePackage(bytes), folder_.c_str()), kE_FAIL);
  EXPECT_EQ(last_.error, kInstallReadFileError);
  EXPECT_EQ(MainEvents().back(), Event(kUnpackFailed, 10001));
  EXPECT_FALSE(fs::exists(folder_ + "/uninstall.exe"));
}

TEST_F(PackageUnpackTest, FolderThatCannotBeMadeIsADirWriteError) {
  WriteBytes(root_ + "/plain.txt", "a file, not a folder");
  const std::string package = WritePackage(LayOutPackage(uninstaller_, archive_));
  // A path through a regular file cannot be created as a folder.
  const std::string folder = root_ + "/plain.txt/Program";
  EXPECT_EQ(Unpack(package, folder.c_str()), kE_FAIL);
  // This failure event carries 10002, unlike the 10001 of the read and offset failures.
  EXPECT_EQ(events_, (std::vector<Event>{{kUnpackStarted, 0}, {kUnpackFailed, 10002}}));
  EXPECT_EQ(InstallErrorName(last_.error), "DirWriteError");
  // The chosen folder is reported even when the unpack fails.
  EXPECT_EQ(last_.programFolder, AnsiToWide(folder));
}

// An archive entry leading outside the program folder fails the unpacking
// as UnzipFileError and writes nothing, inside or outside.
TEST_F(PackageUnpackTest, EscapingArchiveIsAnUnzipFileError) {
  WriteBytes(root_ + "/evil/sub/x.txt", "x");
  WriteBytes(root_ + "/evil/owned.txt", "owned");
  // Run from evil/sub, -spf keeps the given paths, so the archive stores "../owned.txt" with its
  // parent step.
  ASSERT_TRUE(
      MakeArchive(root_ + "/evil/sub", root_ + "/evil.7z", {"x.txt", "-spf", "../owned.txt"}));
  // The source file is deleted so that any owned.txt found later can only have been written by the
  // unpack.
  fs::remove(root_ + "/evil/owned.txt");
  const std::string package =
      WritePackage(LayOutPackage(uninstaller_, ReadBytes(root_ + "/evil.7z")));
  LogCapture log;
  EXPECT_EQ(Unpack(package, folder_.c_str()), kE_FAIL);
  EXPECT_EQ(last_.error, kInstallUnzipFileError);
  EXPECT_EQ(InstallErrorName(last_.error), "UnzipFileError");
  // Two archive-error events, in this order, come before the failure event.
  EXPECT_EQ(MainEvents(), (std::vector<Event>{{kUnpackStarted, 0},
                                              {kUnpackArchiveError, 0x7A01},
                                              {kUnpackArchiveError, 263},
                                              {kUnpackFailed, 10001}}));
  // ReadTree also returns empty when the folder does not exist, so either outcome passes.
  EXPECT_TRUE(ReadTree(folder_).empty());
  EXPECT_FALSE(fs::exists(root_ + "/owned.txt"));
  EXPECT_FALSE(fs::exists(root_ + "/evil/owned.txt"));
  EXPECT_TRUE(Logged(log, "Failed unpack file.\n"));
  EXPECT_TRUE(Logged(log, "Install path " + folder_ + ".\n"));
  EXPECT_TRUE(Logged(log, "UnZip error :Read 7z file error.\n"));
  EXPECT_TRUE(ReadTree(MachineFolder("Temp")).empty());
}

// Archives of up to 500 MiB take the memory path's lines, larger ones the
// file path's; neither copies the archive anywhere. A sparse package: the
// real archive followed by zeros up to the size.
TEST_F(PackageUnpackTest, FiveHundredMebibytesIsTheLargestArchiveInMemory) {
  // The boundary case: a size equal to kUnpackThroughFileAbove takes the buffer path, one byte
  // more takes the file path.
  for (const uint64_t size : {kUnpackThroughFileAbove, kUnpackThroughFileAbove + 1}) {
    PackageHeader header;
    std::string start = LayOutPackage(uninstaller_, archive_, header);
    const size_t headerAt = uninstaller_.size();
    // The header records the larger size, although only the real archive's bytes are written.
    WriteLittleEndian64(
        reinterpret_cast<uint8_t*>(&start[headerAt + package_header_field::kArchiveSize]), size);
    const std::string package = WritePackage(start);
    // truncate extends the file with zeros up to header plus recorded size, so the package is
    // sparse rather than hundreds of megabytes on disk.
    ASSERT_EQ(truncate(package.c_str(), static_cast<off_t>(headerAt + kPackageHeaderSize + size)),
              0);
    fs::remove_all(folder_);
    LogCapture log;
    ASSERT_EQ(Unpack(package, folder_.c_str()), kS_OK) << size;
    const bool inMemory = size == kUnpackThroughFileAbove;
    EXPECT_EQ(Logged(log, "Unpack file use buffer.\n"), inMemory) << size;
    EXPECT_EQ(Logged(log, "Unpack file use File.\n"), !inMemory) << size;
    EXPECT_EQ(ReadBytes(folder_ + "/bin/app.exe"), std::string(2000, 'e'));
    EXPECT_TRUE(ReadTree(MachineFolder("Temp")).empty()) << size;
  }
}

// Known codes map to fixed names; any other code, including 2, 10009 and negative values, is
// rendered as its decimal text.
TEST(InstallErrorTest, NamesOfTheCodes) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {0, "NoError"},
      {10000, "PointNull"},
      {10001, "SetupFileError"},
      {10002, "DirWriteError"},
      {10003, "MallocBrror"},
      {10004, "InstallFileError"},
      {10005, "OpenFileError"},
      {10006, "OffsetError"},
      {10007, "ReadFileError"},
      {10008, "UnzipFileError"},
      {2, "2"},
      {10009, "10009"},
      {-5, "-5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InstallErrorName(c.code), c.name);
  }
}

}  // namespace
