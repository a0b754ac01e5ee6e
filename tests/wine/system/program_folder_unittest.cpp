// The program folder's protection on the Windows layer (Wine keeps the
// security descriptors it is given): a folder the setup makes has an
// explicit, protected access list as Program Files has (administrators and
// SYSTEM full control, users read and execute, nothing inherited), and an
// existing folder others may write, or one reached through a folder link, is
// not taken.
#include "system/program_folder.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <string>

#include "wine/system/scratch_folder.h"

namespace {

// The folder's access list in SDDL ("D:P(A;OICI;FA;;;BA)..."), or "?".
std::wstring AccessOf(const std::wstring& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return L"?";
  }
  wchar_t* text = nullptr;
  std::wstring answer = L"?";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    answer = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return answer;
}

TEST(ProgramFolderWin32Test, MadeFoldersHaveTheProtectedAccessList) {
  ScratchFolder scratch(L"orvane-program");
  const std::wstring folder = scratch / L"Orvane\\Orvane Downloader";
  ASSERT_TRUE(MakeProgramFolderChain(folder));
  for (const std::wstring& made : {scratch / L"Orvane", folder}) {
    EXPECT_EQ(AccessOf(made), L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)")
        << std::string(made.begin(), made.end());
  }
  EXPECT_TRUE(IsSafeProgramFolder(folder));
}

TEST(ProgramFolderWin32Test, AnExistingFolderOthersMayWriteIsNotSafe) {
  ScratchFolder scratch(L"orvane-program-open");
  const std::wstring open = scratch / L"open";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Administrators own it, but authenticated users may change it.
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;AU)", SDDL_REVISION_1, &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  ASSERT_TRUE(CreateDirectoryW(open.c_str(), &attributes));
  LocalFree(descriptor);
  EXPECT_FALSE(IsSafeProgramFolder(open));

  const wchar_t* root = _wgetenv(L"ORVANE_TEST_LINKS");
  ASSERT_NE(root, nullptr) << "ORVANE_TEST_LINKS is not set (run through run_win32_unittests)";
  EXPECT_FALSE(IsSafeProgramFolder(std::wstring(root) + L"\\folder-link"));
  EXPECT_FALSE(IsSafeProgramFolder(scratch / L"missing"));
}

}  // namespace
