// The host's resources: files in "<machine root>/resources".
#include "system/resource_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "download/descriptor.h"
#include "system/file_io.h"
#include "system/folders.h"
#include "system/host/machine_root.h"
#include "system/text_convert.h"

namespace {

// Creates the folder chain before writing the file, because the write alone would fail when
// "resources" does not exist yet. A failed ASSERT here only returns from this helper, so the
// calling test keeps running after a failed placement.
void PlaceResource(const std::string& file, const std::string& bytes) {
  const std::wstring folder = AnsiToWide(MachineRoot() + "/resources");
  ASSERT_TRUE(CreateDirectoryChain(folder));
  ASSERT_TRUE(WriteWholeFile(folder + L"/" + AnsiToWide(file), bytes));
}

TEST(ResourceLoaderTest, BytesComeWithATerminatingNul) {
  const std::string descriptor =
      "<download version=\"1\" size=\"5\"><url size=\"0\"/><hash size=\"0\"/></download>";
  PlaceResource("501.xml", descriptor);
  // The type name is matched without regard to case, as Windows does.
  for (const wchar_t* type : {L"xml", L"XML"}) {
    std::string bytes;
    ASSERT_TRUE(LoadTextResource(501, type, bytes));
    // The loaded bytes are the file's content plus one appended NUL, which is why c_str() can be
    // handed to the descriptor parser just below.
    EXPECT_EQ(bytes, descriptor + '\0');
    DownloadItem item;
    EXPECT_EQ(LoadDescriptorText(bytes.c_str(), item), DownloadError::NoError);
    EXPECT_EQ(item.size, 5);
  }
}

TEST(ResourceLoaderTest, MissingOrEmptyResourceFailsAndKeepsTheOutValue) {
  PlaceResource("502.xml", "");
  PlaceResource("503.txt", "version text");
  struct Case {
    int id;
    const wchar_t* type;
  };
  // 502 exists but is empty and 504 has no file at all. 503 exists only with the txt type, so the
  // xml, empty and null type names all miss it.
  const Case cases[] = {{502, L"xml"}, {504, L"txt"}, {503, L"xml"}, {503, L""}, {503, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The sentinel shows that a failed load neither clears nor overwrites the out string.
    std::string bytes = "kept";
    EXPECT_FALSE(LoadTextResource(c.id, c.type, bytes));
    EXPECT_EQ(bytes, "kept");
  }
}

}  // namespace
