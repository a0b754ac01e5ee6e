// The program folder's protection on Windows: a folder made with an
// explicit, protected access list, and the check of an existing folder's
// owner and access list.
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>

#include <memory>

#include "system/platform_primitives.h"

namespace platform {

namespace {

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

// As Program Files has it: administrators and SYSTEM full control, users
// read and execute, passed on to everything inside; "P" cuts inheritance
// from the folders above, so a parent others may write does not pass that on.
constexpr wchar_t kProgramFolderAccess[] =
    L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

// Rights that let their holder write in the folder or change who may.
constexpr ACCESS_MASK kWriteRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES |
    DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

bool IsTrustedWriter(PSID sid) {
  static const WELL_KNOWN_SID_TYPE trusted[] = {WinBuiltinAdministratorsSid, WinLocalSystemSid};
  for (const WELL_KNOWN_SID_TYPE type : trusted) {
    if (IsWellKnownSid(sid, type)) return true;
  }
  // TrustedInstaller, the owner of the system's own folders.
  PSID installer = nullptr;
  if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                              &installer)) {
    return false;
  }
  const LocalMemory held(installer);
  return EqualSid(sid, installer) != FALSE;
}

}  // namespace

bool MakeProtectedDirectory(const std::wstring& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProgramFolderAccess, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  const LocalMemory held(descriptor);
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = descriptor;
  return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

bool FolderWritableByOthers(const std::wstring& path) {
  PSID owner = nullptr;
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                            &access, nullptr, &descriptor) != ERROR_SUCCESS) {
    return true;
  }
  const LocalMemory held(descriptor);
  // The owner may always change the access list.
  if (owner == nullptr || !IsTrustedWriter(owner)) return true;
  if (access == nullptr) return true;  // no list: everyone may do everything
  for (DWORD i = 0; i < access->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(access, i, &entry)) return true;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;  // for what is inside only
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & kWriteRights) == 0) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (!IsTrustedWriter(sid)) return true;
  }
  return false;
}

}  // namespace platform
