// The held folder on Windows: a handle to the folder that shares everything
// but deleting, opened as itself when its name is a reparse point. Children
// are made and opened relative to the handle (NtCreateFile with the parent
// as root directory), so a folder renamed or swapped on the path after it
// was held cannot redirect them.
#include <windows.h>
#include <winternl.h>

#include "system/folder_tree.h"
#include "system/held_folder.h"

namespace {

// No access of its own beyond reading the attributes: holding the handle is
// what keeps the folder from being renamed or deleted.
constexpr DWORD kFolderAccess = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A plain folder, judged from the handle, and (Wine shows a host link as
// one by name only) from the name.
bool IsPlainFolder(HANDLE handle, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  return GetFileInformationByHandle(handle, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
         !IsLinkOrJunction(path);
}

using NtCreateFileFunction = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                              PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                              ULONG, PVOID, ULONG);

// ntdll is in every process; the function is looked up, not imported.
NtCreateFileFunction NtCreateFileOf() {
  static const auto function = reinterpret_cast<NtCreateFileFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
  return function;
}

}  // namespace

std::unique_ptr<HeldFolder> HeldFolder::Open(const std::wstring& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  std::unique_ptr<HeldFolder> folder(new HeldFolder(reinterpret_cast<intptr_t>(handle), path));
  if (!IsPlainFolder(handle, path)) return nullptr;
  return folder;
}

namespace {

bool IsOneName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." &&
         name.find_first_of(L"\\/") == std::wstring::npos;
}

// Opens `name` relative to the folder `parent` (NtCreateFile with it as the
// root directory), a reparse point at the name as itself. Null on failure;
// `information` gets the I/O status's (FILE_CREATED when it was made).
HANDLE OpenRelative(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, ULONG_PTR* information) {
  const NtCreateFileFunction create = NtCreateFileOf();
  if (create == nullptr) return nullptr;
  std::wstring child = name;
  UNICODE_STRING childName{};
  childName.Buffer = &child[0];
  childName.Length = static_cast<USHORT>(child.size() * sizeof(wchar_t));
  childName.MaximumLength = childName.Length;
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &childName, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE handle = nullptr;
  const NTSTATUS result = create(&handle, access, &attributes, &status, nullptr,
                                 FILE_ATTRIBUTE_NORMAL, share, disposition,
                                 options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT |
                                     FILE_OPEN_FOR_BACKUP_INTENT,
                                 nullptr, 0);
  if (result < 0 || handle == nullptr) return nullptr;
  if (information != nullptr) *information = status.Information;
  return handle;
}

}  // namespace

std::unique_ptr<HeldFolder> HeldFolder::OpenChild(const std::wstring& name, bool make,
                                                  bool* made) const {
  if (made != nullptr) *made = false;
  if (!IsOneName(name)) return nullptr;
  ULONG_PTR information = 0;
  // A reparse point at the name is opened as itself (and refused below),
  // never followed; with FILE_OPEN_IF one is never made through it either.
  const HANDLE handle =
      OpenRelative(reinterpret_cast<HANDLE>(native_), name, kFolderAccess, kFolderShare,
                   make ? FILE_OPEN_IF : FILE_OPEN, FILE_DIRECTORY_FILE, &information);
  if (handle == nullptr) return nullptr;
  if (made != nullptr) *made = information == FILE_CREATED;
  const std::wstring separator = !path_.empty() && path_.back() == L'\\' ? L"" : L"\\";
  const std::wstring path = path_ + separator + name;
  std::unique_ptr<HeldFolder> folder(new HeldFolder(reinterpret_cast<intptr_t>(handle), path));
  if (!IsPlainFolder(handle, path)) return nullptr;
  return folder;
}

bool HeldFolder::RemoveChild(const std::wstring& name) const {
  if (!IsOneName(name)) return false;
  const HANDLE handle =
      OpenRelative(reinterpret_cast<HANDLE>(native_), name,
                   DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0, nullptr);
  if (handle == nullptr) return false;
  // A read-only file refuses its deletion: the attribute goes first.
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  }
  // A folder with something in it refuses the disposition.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  const bool removed = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                                  sizeof disposition) != 0;
  CloseHandle(handle);
  return removed;
}

HeldFolder::~HeldFolder() { CloseHandle(reinterpret_cast<HANDLE>(native_)); }
