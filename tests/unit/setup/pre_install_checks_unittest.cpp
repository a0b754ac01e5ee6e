// The checks before an installation, on their own: which folder they give
// back, and the space a package needs.
#include "setup/pre_install_checks.h"

#include <gtest/gtest.h>

#include "config/localized_text.h"
#include "unit/setup/fake_flow_services.h"
#include "unit/setup/scripted_window.h"

namespace {

using namespace setup_test;

TEST(PreInstallChecksTest, RequiredSpaceAddsThePackageOnDriveC) {
  EXPECT_EQ(RequiredSpaceMB(0, L"C:\\x"), 0u);
  EXPECT_EQ(RequiredSpaceMB(300u << 20, L"D:\\x"), 1100u);
  EXPECT_EQ(RequiredSpaceMB(300u << 20, L"C:\\x"), 1400u);
}

// The folder comes back once it passed, also when the space then refuses
// it (the flow keeps it as the program folder); a folder that cannot be
// made comes back empty. The box's text is cut at 519 characters.
TEST(PreInstallChecksTest, TheFolderComesBackOnceItPassed) {
  SelectLanguage(L"Orvane Downloader", 0x0409);
  const std::wstring longFolder = L"C:\\" + std::wstring(600, L'a');
  const struct {
    const char* what;
    std::wstring box;
    uint64_t freeMB;
    bool passes;
    std::wstring folder;
  } cases[] = {
      {"enough space", L"C:\\Apps\\Orvane", 2000, true, L"C:\\Apps\\Orvane"},
      {"too little space", L"C:\\Apps\\Orvane", 1400, false, L"C:\\Apps\\Orvane"},
      {"no such drive", L"Q:\\nowhere", 2000, false, L""},
      {"empty box", L"", 2000, false, L""},
      {"cut at 519", longFolder, 2000, true, longFolder.substr(0, 519)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ScriptedWindow window;
    FakeServices services;
    services.freeMB = k.freeMB;
    window.folder = k.box;
    std::wstring folder;
    EXPECT_EQ(RunPreInstallChecks(window, services, false, 300u << 20, folder), k.passes);
    EXPECT_EQ(folder, k.folder);
    EXPECT_EQ(window.messages.size(), k.passes ? 0u : 1u);
  }
}

}  // namespace
