// The package reader and the 7z extractor of the Windows build: a small
// package written here is unpacked into a folder below TEMP, through the
// same code as the setup (wide paths, the archive read in place through the
// package's source, never copied to TEMP).
#include "install/package_unpack.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "install/install_error.h"
#include "install/package_header.h"
#include "install/unpack_events.h"
#include "lib/package_header_writer.h"
#include "system/held_file.h"
#include "system/read_at_source.h"

namespace fs = std::filesystem;

namespace {

// Made with 7zz: "empty/", "sub/a.txt" ("alpha\n") and "Grüße.txt"
// ("grüße\n" in UTF-8); and "fine.txt" with "../evil.txt".
const unsigned char kGoodArchive[] = {
    0x37, 0x7a, 0xbc, 0xaf, 0x27, 0x1c, 0x00, 0x04, 0xe3, 0x4e, 0x87, 0xa6, 0x89, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0xb5, 0x8e, 0xd4,
    0x01, 0x00, 0x0d, 0x67, 0x72, 0xc3, 0xbc, 0xc3, 0x9f, 0x65, 0x0a, 0x61, 0x6c, 0x70, 0x68, 0x61,
    0x0a, 0x00, 0x00, 0x00, 0x81, 0x33, 0x07, 0xae, 0x0f, 0xcf, 0x16, 0x31, 0x0c, 0x07, 0xc8, 0x43,
    0x7f, 0x41, 0xb1, 0xfa, 0xfd, 0xdf, 0x5f, 0xe5, 0x3b, 0xd6, 0x47, 0xae, 0xaa, 0x2e, 0x19, 0xf3,
    0x98, 0x5e, 0x7c, 0xc8, 0x3e, 0x22, 0x60, 0x10, 0x4f, 0xd3, 0x7a, 0x87, 0x5f, 0xd0, 0xe4, 0x2d,
    0x9d, 0xa1, 0x81, 0xa6, 0xbd, 0x74, 0xe1, 0xf0, 0xc7, 0x24, 0x30, 0x27, 0xfb, 0xfc, 0x03, 0xa5,
    0xa7, 0xb2, 0xc9, 0x7b, 0xaa, 0xaf, 0xf2, 0x90, 0xe2, 0x0b, 0x1a, 0x0d, 0x99, 0xe7, 0xda, 0x47,
    0xf3, 0x88, 0xad, 0xc8, 0x95, 0x8b, 0xf8, 0xde, 0x77, 0x43, 0x9d, 0x3b, 0x6f, 0x8a, 0x2f, 0x2b,
    0x1e, 0x3c, 0x1c, 0xeb, 0xfb, 0xdb, 0xc4, 0x6b, 0x32, 0xbc, 0x4f, 0x05, 0x2e, 0xcf, 0x4c, 0xd0,
    0x4f, 0xd4, 0x26, 0x97, 0xcd, 0xe4, 0x00, 0x00, 0x00, 0x17, 0x06, 0x12, 0x01, 0x09, 0x77, 0x00,
    0x07, 0x0b, 0x01, 0x00, 0x01, 0x23, 0x03, 0x01, 0x01, 0x05, 0x5d, 0x00, 0x10, 0x00, 0x00, 0x0c,
    0x80, 0xa6, 0x0a, 0x01, 0x97, 0x42, 0x9e, 0xf1, 0x00, 0x00,
};

// The second archive described above; EntryLeadingOutsideIsRefused expects its extraction to fail
// and leave neither of its entries on disk.
const unsigned char kEscapingArchive[] = {
    0x37, 0x7a, 0xbc, 0xaf, 0x27, 0x1c, 0x00, 0x04, 0x55, 0xdd, 0x27, 0xcf, 0x72, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x62, 0x21,
    0xc7, 0xd1, 0x01, 0x00, 0x09, 0x65, 0x76, 0x69, 0x6c, 0x0a, 0x66, 0x69, 0x6e, 0x65, 0x0a,
    0x00, 0x00, 0x00, 0x81, 0x33, 0x07, 0xae, 0x0f, 0xce, 0xc7, 0x5c, 0x81, 0x09, 0x2a, 0xae,
    0xd3, 0xaa, 0x85, 0x26, 0x28, 0x15, 0xe7, 0xee, 0xe1, 0xe4, 0xa2, 0x76, 0xd3, 0x8d, 0x64,
    0x5e, 0x9a, 0xe4, 0x3f, 0x24, 0x24, 0x59, 0xa1, 0x80, 0x8b, 0x8c, 0xde, 0xfc, 0x2a, 0x48,
    0xdd, 0xaf, 0x34, 0xa0, 0x86, 0xd7, 0xca, 0x5f, 0x71, 0x15, 0x29, 0x43, 0x94, 0x26, 0x3c,
    0x1e, 0x0c, 0x45, 0xba, 0x24, 0x53, 0x31, 0x37, 0x6b, 0x34, 0x2c, 0x95, 0x78, 0xd6, 0x30,
    0x49, 0xed, 0xab, 0x51, 0xd5, 0x9f, 0xb8, 0x7e, 0x41, 0xe7, 0x03, 0x03, 0xd3, 0xa2, 0x70,
    0x38, 0xd1, 0x5e, 0x10, 0x1a, 0xdb, 0xcc, 0xec, 0x00, 0x00, 0x00, 0x17, 0x06, 0x0e, 0x01,
    0x09, 0x64, 0x00, 0x07, 0x0b, 0x01, 0x00, 0x01, 0x23, 0x03, 0x01, 0x01, 0x05, 0x5d, 0x00,
    0x10, 0x00, 0x00, 0x0c, 0x7e, 0x0a, 0x01, 0x96, 0xc9, 0x1e, 0x82, 0x00, 0x00,
};

// Builds a std::string of exactly size bytes, so the zero bytes inside the archives are kept
// instead of ending the string as they would in a C string.
std::string Bytes(const unsigned char* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string, so a
// comparison with expected content fails instead of throwing.
std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A stand-in uninstaller, the header behind it, the archive last.
std::string LayOutPackage(const std::string& archive) {
  // The first two bytes are 'M' and 'Z', bytes 2 to 63 stay zero, and each byte i from 64 on holds
  // i cut to a char (so 256 gives 0 again); a copy that is shifted or cut short will then not
  // compare equal.
  std::string uninstaller(512, '\0');
  uninstaller[0] = 'M';
  uninstaller[1] = 'Z';
  for (size_t i = 64; i < uninstaller.size(); ++i) uninstaller[i] = static_cast<char>(i);
  PackageHeader header;
  // The header records the uninstaller length (512), the archive's start (512 +
  // kPackageHeaderSize, right behind the header) and the archive's length.
  SetUninstallerSize(header, static_cast<uint32_t>(uninstaller.size()));
  SetArchiveOffset(header, uninstaller.size() + kPackageHeaderSize);
  SetArchiveSize(header, archive.size());
  // Stores 512, the header's own offset, as a 64-bit little-endian value at
  // kPackageHeaderOffsetPosition inside the uninstaller bytes, so the uninstaller part points at
  // the header that follows it.
  WriteLittleEndian64(reinterpret_cast<uint8_t*>(&uninstaller[kPackageHeaderOffsetPosition]),
                      uninstaller.size());
  // Resulting layout: bytes [0, 512) uninstaller, then kPackageHeaderSize header bytes, then the
  // archive; the first test reads the first two pieces back as uninstall.exe and
  // uninstall.exe.bin.
  return uninstaller +
         std::string(reinterpret_cast<const char*>(header.Data()), kPackageHeaderSize) + archive;
}

// Each test gets a fresh folder below TEMP named after the process id, so runs in different
// processes do not share it; the folder and everything in it is removed after each test.
class PackageUnpackWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    root_ = fs::path(temp) / (L"orvane-unpack-" + std::to_wstring(GetCurrentProcessId()));
    std::error_code ignored;
    // Removes leftovers of an earlier run that had the same process id before the folder is made;
    // errors are ignored because the folder usually does not exist yet.
    fs::remove_all(root_, ignored);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Wraps archive in a package, opens it as a HeldFile, runs UnpackPackage on it and keeps the
  // full result in last_ and every progress event in events_; only the code is returned. If the
  // package cannot be opened, the test fails and kE_FAIL comes back with last_ untouched.
  HResult Unpack(const std::string& archive, const fs::path& folder) {
    const fs::path package = root_ / L"package.exe";
    // The temporary ofstream is flushed and closed at the end of this statement, before the file
    // is opened for reading below.
    std::ofstream(package, std::ios::binary | std::ios::trunc) << LayOutPackage(archive);
    // Cleared so that events_ holds only the events of this call.
    events_.clear();
    std::string error;
    const std::unique_ptr<HeldFile> held = HeldFile::OpenForReading(package.wstring(), error);
    EXPECT_TRUE(held) << error;
    if (!held) return kE_FAIL;
    // The lambda ignores the void* argument and keeps each (code, value) pair in arrival order.
    last_ = UnpackPackage(
        *held, [this](int code, int value, void*) { events_.emplace_back(code, value); },
        folder.wstring().c_str(), true);
    return last_.code;
  }

  // TEMP\orvane-unpack-<pid>; every path a test writes lies under it.
  fs::path root_;
  // The result of the last Unpack.
  UnpackResult last_;
  std::vector<std::pair<int, int>> events_;
};

// Besides the archive's entries, the unpack writes the uninstaller bytes as uninstall.exe and the
// header as uninstall.exe.bin, and it creates the program folder together with its missing
// parents.
TEST_F(PackageUnpackWin32Test, SmallPackageUnpacksIntoTheProgramFolder) {
  const fs::path folder = root_ / L"Program Files" / L"Orvane Downloader";
  ASSERT_EQ(Unpack(Bytes(kGoodArchive, sizeof kGoodArchive), folder), kS_OK);
  EXPECT_EQ(ReadBytes(folder / L"sub" / L"a.txt"), "alpha\n");
  // The expected bytes are the UTF-8 content; the literal is split so the "e" is not taken as part
  // of the \x9f hex escape.
  EXPECT_EQ(ReadBytes(folder / L"Gr\u00fc\u00dfe.txt"),
            "gr\xc3\xbc\xc3\x9f"
            "e\n");
  EXPECT_TRUE(fs::is_directory(folder / L"empty"));
  const std::string package = ReadBytes(root_ / L"package.exe");
  // 512 is the uninstaller length that LayOutPackage uses, so these substrings are exactly its
  // uninstaller and its header.
  EXPECT_EQ(ReadBytes(folder / L"uninstall.exe"), package.substr(0, 512));
  EXPECT_EQ(ReadBytes(folder / L"uninstall.exe.bin"), package.substr(512, kPackageHeaderSize));
  EXPECT_EQ(last_.programFolder, folder.wstring());
  ASSERT_FALSE(events_.empty());
  // Only the first event (kUnpackStarted, 0) and the last event (kUnpackFinished, 0) are checked;
  // the events in between may vary.
  EXPECT_EQ(events_.front(), std::make_pair(int{kUnpackStarted}, 0));
  EXPECT_EQ(events_.back(), std::make_pair(int{kUnpackFinished}, 0));
}

// A program folder and a TEMP folder whose names are outside the OEM and
// ANSI code pages (Cyrillic, CJK): the extraction gets the paths as they
// are, wide, and nothing is written to TEMP.
TEST_F(PackageUnpackWin32Test, FoldersBeyondTheCodePagesUnpackAsNamed) {
  const fs::path temp =
      root_ / L"\u0412\u0440\u0435\u043C\u0435\u043D\u043D\u044B\u0435 \u4E34\u65F6";
  fs::create_directories(temp);
  wchar_t oldTemp[MAX_PATH + 1] = {};
  // TMP is saved so it can be restored. If the buffer is still empty afterwards, TMP was not set,
  // and the restore deletes the variable instead of setting it to an empty string.
  GetEnvironmentVariableW(L"TMP", oldTemp, MAX_PATH + 1);
  // GetTempPathW looks at TMP first, so any temporary file the unpack made would land in temp and
  // show up in the final check.
  ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", temp.wstring().c_str()));
  const fs::path folder =
      root_ / L"\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B \u7A0B\u5E8F" / L"Orvane";
  const HResult result = Unpack(Bytes(kGoodArchive, sizeof kGoodArchive), folder);
  // Restored before the assertions, so an ASSERT that returns early cannot leave TMP pointing into
  // root_, which TearDown deletes.
  SetEnvironmentVariableW(L"TMP", oldTemp[0] != L'\0' ? oldTemp : nullptr);
  ASSERT_EQ(result, kS_OK) << last_.error;
  EXPECT_EQ(ReadBytes(folder / L"sub" / L"a.txt"), "alpha\n");
  EXPECT_EQ(ReadBytes(folder / L"Gr\u00fc\u00dfe.txt"),
            "gr\xc3\xbc\xc3\x9f"
            "e\n");
  EXPECT_TRUE(fs::is_regular_file(folder / L"uninstall.exe"));
  EXPECT_TRUE(last_.programFolder == folder.wstring());
  EXPECT_TRUE(fs::is_empty(temp));  // no copy of the archive
}

// Both the code (kE_FAIL with kInstallUnzipFileError) and the last event (kUnpackFailed with
// kInstallSetupFileError) report the failure. Nothing is written above the program folder, and the
// harmless entry is not left inside it either.
TEST_F(PackageUnpackWin32Test, EntryLeadingOutsideIsRefused) {
  const fs::path folder = root_ / L"Program";
  EXPECT_EQ(Unpack(Bytes(kEscapingArchive, sizeof kEscapingArchive), folder), kE_FAIL);
  EXPECT_EQ(last_.error, kInstallUnzipFileError);
  // root_\evil.txt is where "../evil.txt" would land, seen from root_\Program.
  EXPECT_FALSE(fs::exists(root_ / L"evil.txt"));
  EXPECT_FALSE(fs::exists(folder / L"fine.txt"));
  EXPECT_EQ(events_.back(), std::make_pair(int{kUnpackFailed}, int{kInstallSetupFileError}));
}

// A package whose header gives the uninstaller the largest size, 4 GiB - 1,
// in a source that claims to be long enough (its bytes past the real ones
// read as zeros). On i686 one byte more than that size is none: the bytes
// must not be read into a buffer of that length. The memory for them is
// refused instead.
TEST_F(PackageUnpackWin32Test, TheLargestUninstallerSizeIsRefusedNotWrapped) {
  // Size() is the real package length plus 4 GiB, so a header that names a 0xFFFFFFFF-byte
  // uninstaller still fits inside the source; reads past the real bytes give zeros instead of
  // failing.
  class LongSource : public IReadAtSource {
   public:
    explicit LongSource(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size() + (uint64_t{1} << 32); }
    bool ReadAt(uint64_t offset, void* buffer, size_t length) const override {
      // Refuses any range that ends past Size(); the check is written as length > Size() - offset
      // so offset + length is never computed and cannot wrap.
      if (offset > Size() || length > Size() - offset) return false;
      auto* out = static_cast<char*>(buffer);
      for (size_t i = 0; i < length; ++i) {
        // offset + i is computed in 64 bits; each byte comes from bytes_ while that position lies
        // inside it, and is '\0' beyond it.
        out[i] = offset + i < bytes_.size() ? bytes_[static_cast<size_t>(offset + i)] : '\0';
      }
      return true;
    }

   private:
    std::string bytes_;
  };
  std::string package = LayOutPackage(Bytes(kGoodArchive, sizeof kGoodArchive));
  PackageHeader header;
  // The header that LayOutPackage wrote at 512 is copied out, only its uninstaller size is
  // changed, and it is written back in place, so the archive offset and size still describe the
  // real archive.
  std::copy(package.begin() + 512, package.begin() + 512 + kPackageHeaderSize, header.Data());
  SetUninstallerSize(header, 0xFFFFFFFFu);
  std::copy(header.Data(), header.Data() + kPackageHeaderSize, package.begin() + 512);
  const LongSource source(package);
  const fs::path folder = root_ / L"Program";
  // UnpackPackage is called directly on the LongSource instead of on a HeldFile, with a callback
  // that drops every event.
  const UnpackResult result = UnpackPackage(
      source, [](int, int, void*) {}, folder.wstring().c_str(), true);
  EXPECT_EQ(result.code, kE_FAIL);
  EXPECT_EQ(result.error, kInstallMallocError);
  // Refused before anything is written: no uninstall.exe appears in the folder.
  EXPECT_FALSE(fs::exists(folder / L"uninstall.exe"));
}

}  // namespace
