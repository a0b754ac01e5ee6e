// The read-at sources: bytes in memory, a held file, and a window
// of another source (the archive inside a package). A read is whole or
// refused; nothing is read past a source's end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/memory_read_at_source.h"
#include "system/file_io.h"
#include "system/held_file.h"
#include "system/host/machine_root.h"
#include "system/text_convert.h"
#include "system/window_read_at_source.h"

namespace {

// The buffer is filled with '?', so its bytes after a refused read are meaningless. A zero-length
// read passes nullptr, so each source must accept a null buffer when length is 0.
std::string Read(const IReadAtSource& source, uint64_t offset, size_t length, bool& ok) {
  std::string bytes(length, '?');
  ok = source.ReadAt(offset, length == 0 ? nullptr : &bytes[0], length);
  return bytes;
}

// The same reads through each source of the bytes "0123456789".
void ExpectDigits(const IReadAtSource& source, const std::string& what) {
  EXPECT_EQ(source.Size(), 10u) << what;
  // A read may end exactly at the end: offset 10 with length 0 succeeds, but offset 11 does not.
  // Offset ~0 with length 1 wraps to 0 when added, and it must still be refused.
  const struct {
    uint64_t offset;
    size_t length;
    bool ok;
    const char* bytes;
  } cases[] = {
      {0, 10, true, "0123456789"}, {3, 4, true, "3456"},       {9, 1, true, "9"},
      {10, 0, true, ""},           {9, 2, false, nullptr},     {11, 0, false, nullptr},
      {0, 11, false, nullptr},     {~0ull, 1, false, nullptr},
  };
  for (const auto& c : cases) {
    bool ok = false;
    const std::string bytes = Read(source, c.offset, c.length, ok);
    EXPECT_EQ(ok, c.ok) << what << " at " << c.offset << " for " << c.length;
    // Bytes are compared only when the read was both expected to succeed and did.
    if (c.ok && ok) {
      EXPECT_EQ(bytes, c.bytes) << what;
    }
  }
}

TEST(ReadAtSourceTest, MemoryFileAndWindowReadTheSameBytes) {
  const MemoryReadAtSource memory("0123456789");
  ExpectDigits(memory, "memory");

  const std::wstring path = AnsiToWide(MachineRoot() + "/digits.bin");
  ASSERT_TRUE(WriteWholeFile(path, "0123456789"));
  std::string error;
  const std::unique_ptr<HeldFile> file = HeldFile::OpenForReading(path, error);
  ASSERT_TRUE(file) << error;
  ExpectDigits(*file, "held file");

  // "0123456789" inside a larger source, and a window of that window.
  const MemoryReadAtSource package("ab0123456789cd");
  // Covers bytes 2 to 11 of "ab0123456789cd", which are the digits.
  const WindowReadAtSource window(package, 2, 10);
  ASSERT_TRUE(window.Valid());
  ExpectDigits(window, "window");
  const MemoryReadAtSource wider("xx0123456789yyyy");
  // outer is "x0123456789yy" (offset 1, size 13). inner then starts one byte into it, at "0".
  const WindowReadAtSource outer(wider, 1, 13);
  const WindowReadAtSource inner(outer, 1, 10);
  ExpectDigits(inner, "window of a window");
}

TEST(ReadAtSourceTest, WindowBeyondItsBaseIsInvalidAndEmpty) {
  const MemoryReadAtSource base("0123456789");
  const struct {
    uint64_t offset;
    uint64_t size;
    bool valid;
  } cases[] = {
      {0, 10, true}, {10, 0, true}, {4, 6, true}, {4, 7, false}, {11, 0, false}, {~0ull, 2, false},
  };
  // offset+size must stay within the base's 10 bytes: 4+6 fits and 4+7 does not. ~0+2 wraps when
  // added and is still invalid.
  for (const auto& c : cases) {
    const WindowReadAtSource window(base, c.offset, c.size);
    EXPECT_EQ(window.Valid(), c.valid) << c.offset << "+" << c.size;
    // An invalid window reports size 0.
    EXPECT_EQ(window.Size(), c.valid ? c.size : 0u) << c.offset << "+" << c.size;
    char byte = 0;
    if (!c.valid) {
      EXPECT_FALSE(window.ReadAt(0, &byte, 1));
    }
  }
}

TEST(ReadAtSourceTest, MissingFileIsNotOpened) {
  std::string error;
  // Opening a missing file gives no object and leaves an error text.
  EXPECT_EQ(HeldFile::OpenForReading(AnsiToWide(MachineRoot() + "/none.bin"), error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
