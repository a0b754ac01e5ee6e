// Shell links through the shell's ShellLink object (IShellLinkW) and its
// IPersistFile.
#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <shlobj.h>

#include "system/held_file.h"
#include "system/shell_link.h"
#include "system/win32/kernel_handle.h"

namespace {

// Longest description a link holds.
constexpr int kDescriptionChars = INFOTIPSIZE;

}  // namespace

// Builds the link in memory, has IPersistStream serialize it, and writes those bytes to
// folder\name.lnk with WriteWholeFileHeld; a failed create, query, save or write gives false,
// while the results of the individual setters are not checked.
bool CreateShellLink(const std::wstring& folder, const std::wstring& name,
                     const ShellLinkInfo& link) {
  win32::ComRef<IShellLinkW> shellLink;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              shellLink.Out()))) {
    return false;
  }
  win32::ComRef<IPersistStream> persist;
  // Taken before any field is set, so a link object without stream persistence is refused before
  // any work is done on it.
  if (FAILED(shellLink->QueryInterface(IID_IPersistStream, persist.Out()))) return false;
  shellLink->SetPath(link.target.c_str());
  if (!link.iconPath.empty()) {
    shellLink->SetIconLocation(link.iconPath.c_str(), link.iconIndex);
  } else {
    // Without an icon path, the link shows the first icon (index 0) of its own target.
    shellLink->SetIconLocation(link.target.c_str(), 0);
  }
  if (!link.arguments.empty()) shellLink->SetArguments(link.arguments.c_str());
  if (!link.workingFolder.empty()) shellLink->SetWorkingDirectory(link.workingFolder.c_str());
  if (link.hotKey != 0) shellLink->SetHotkey(link.hotKey);
  if (!link.description.empty()) shellLink->SetDescription(link.description.c_str());
  shellLink->SetShowCmd(link.showCommand);
  // Saved into memory and written through a held file: the Programs folders
  // and the desktop are the user's, and the shell's own save would follow a
  // link planted at the name.
  win32::ComRef<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, reinterpret_cast<IStream**>(stream.Out()))) ||
      FAILED(persist->Save(stream.Get(), TRUE))) {
    return false;
  }
  HGLOBAL memory = nullptr;
  STATSTG status{};
  if (FAILED(GetHGlobalFromStream(stream.Get(), &memory)) ||
      FAILED(stream->Stat(&status, STATFLAG_NONAME))) {
    return false;
  }
  // The stream's length comes from Stat, so only the bytes the save wrote are passed on, not the
  // whole allocation behind the stream.
  const size_t size = static_cast<size_t>(status.cbSize.QuadPart);
  const void* bytes = GlobalLock(memory);
  // A null pointer is accepted only when there are no bytes to write.
  if (bytes == nullptr && size != 0) return false;
  std::string error;
  // For example, folder "C:\Users\Public\Desktop" and name "App" give
  // "C:\Users\Public\Desktop\App.lnk".
  const std::wstring path = folder + L"\\" + name + L".lnk";
  const bool written = WriteWholeFileHeld(path, bytes, size, error);
  // Unlocked only after the write, because `bytes` points into the locked memory; the write's
  // error text is dropped.
  GlobalUnlock(memory);
  return written;
}

// Opens the link read-only through IPersistFile and reads each field on its own: a getter that
// fails leaves that field at its ShellLinkInfo default, and the caller's `link` changes only when
// the load succeeds.
bool ReadShellLink(const std::wstring& linkPath, ShellLinkInfo& link) {
  win32::ComRef<IShellLinkW> shellLink;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              shellLink.Out()))) {
    return false;
  }
  win32::ComRef<IPersistFile> file;
  if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.Out())) ||
      FAILED(file->Load(linkPath.c_str(), STGM_READ))) {
    return false;
  }
  ShellLinkInfo read;
  // One buffer serves every getter; the path getters are given MAX_PATH as their limit, the text
  // getters the full kDescriptionChars.
  wchar_t buffer[kDescriptionChars] = {};
  // The raw path: as stored, environment strings not expanded.
  if (SUCCEEDED(shellLink->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) read.target = buffer;
  // Cleared between reads, so a getter that succeeds without writing cannot pass on the previous
  // field's text.
  buffer[0] = L'\0';
  if (SUCCEEDED(shellLink->GetArguments(buffer, kDescriptionChars))) read.arguments = buffer;
  buffer[0] = L'\0';
  if (SUCCEEDED(shellLink->GetWorkingDirectory(buffer, MAX_PATH))) read.workingFolder = buffer;
  buffer[0] = L'\0';
  if (SUCCEEDED(shellLink->GetDescription(buffer, kDescriptionChars))) read.description = buffer;
  buffer[0] = L'\0';
  int iconIndex = 0;
  if (SUCCEEDED(shellLink->GetIconLocation(buffer, MAX_PATH, &iconIndex))) {
    read.iconPath = buffer;
    read.iconIndex = iconIndex;
  }
  WORD hotKey = 0;
  if (SUCCEEDED(shellLink->GetHotkey(&hotKey))) read.hotKey = hotKey;
  int showCommand = 0;
  if (SUCCEEDED(shellLink->GetShowCmd(&showCommand))) read.showCommand = showCommand;
  link = read;
  return true;
}
