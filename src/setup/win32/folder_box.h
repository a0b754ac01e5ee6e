// The program folder on the custom options: a native edit box, and the
// system's folder dialog behind the browse button.
#pragma once
#include <windows.h>

#include <string>

#include "ui/dpi_scale.h"

class ISetupServices;

class FolderBox {
 public:
  // Made hidden in `parent`, which destroys it with itself.
  void Create(HWND parent);
  // At the window's scale, in `font` (of design height).
  void Place(const DpiScale& scale, HFONT font);
  void Show(bool show);
  void Enable(bool enable);
  std::wstring Text() const;
  void SetText(const std::wstring& folder);
  HWND Handle() const { return box_; }

 private:
  HWND box_ = nullptr;
};

// The folder dialog over `owner`, opened at `folder` (made first when it is
// not there). The chosen folder, or empty when none was chosen.
std::wstring BrowseForProgramFolder(HWND owner, ISetupServices& services,
                                    const std::wstring& folder);
