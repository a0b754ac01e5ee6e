// Shell links (.lnk files): written through IShellLinkW and IPersistFile on
// Windows. On the host a link is a text record at the link's own path, one
// "key=value" a line, so that removing shortcuts works on it as on Windows
// and tests can read it back with ReadShellLink.
#pragma once
#include <cstdint>
#include <string>

struct ShellLinkInfo {
  std::wstring target;
  std::wstring arguments;      // empty: none
  std::wstring workingFolder;  // empty: none
  std::wstring description;    // empty: none
  std::wstring iconPath;       // empty: the target
  int iconIndex = 0;
  uint16_t hotKey = 0;  // 0: none
  int showCommand = 1;  // SW_SHOWNORMAL
};

// Saves the link `folder` + separator + `name` + ".lnk" ("%s\\%s.lnk") with
// remembering on. The COM library must be initialised on the calling thread
// (ComLibraryScope). True when the save succeeded.
bool CreateShellLink(const std::wstring& folder, const std::wstring& name,
                     const ShellLinkInfo& link);

// Loads a link file and reads back what CreateShellLink wrote.
bool ReadShellLink(const std::wstring& linkPath, ShellLinkInfo& link);
