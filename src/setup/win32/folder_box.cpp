#include "setup/win32/folder_box.h"

#include <shlobj.h>

#include <cstdint>

#include "config/localized_text.h"
#include "setup/flow_services.h"
#include "setup/setup_window.h"
#include "system/install_log.h"
#include "system/text_convert.h"
#include "ui/win32/gdi_canvas.h"

namespace {

// Selects the program folder when the folder dialog has initialised, and once
// more when the dialog's first messages have been handled: a dialog that
// fills or refreshes its tree after initialising (Wine's does, when it opens
// over its owner) otherwise drops the first selection and opens at the top.
// `data` is the folder text, alive while the dialog runs.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) {
    SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    PostMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  }
  return 0;
}

}  // namespace

void FolderBox::Create(HWND parent) {
  box_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 0, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

void FolderBox::Place(const DpiScale& scale, HFONT font) {
  if (box_ == nullptr) return;
  const SkinRect place =
      scale.ToDevice(SkinRect{44, kSetupDesignHeight + 43, 549, kSetupDesignHeight + 69});
  MoveWindow(box_, place.left, place.top, place.Width(), place.Height(), TRUE);
  SendMessageW(box_, WM_SETFONT, reinterpret_cast<WPARAM>(FontAtScale(font, scale)), TRUE);
}

void FolderBox::Show(bool show) {
  if (box_ == nullptr) return;
  ShowWindow(box_, show ? SW_SHOW : SW_HIDE);
  // The box paints itself, in a paint message of its own that comes after
  // the page's (the parent's is served first), and the page's copy leaves
  // the box's rectangle alone (WS_CLIPCHILDREN). Just after the window grew
  // for the options, that rectangle is new and black: between the two
  // paints the page showed a solid black box. Painted now, it is there
  // before the page is.
  if (show) UpdateWindow(box_);
}

void FolderBox::Enable(bool enable) {
  if (box_ != nullptr) EnableWindow(box_, enable ? TRUE : FALSE);
}

std::wstring FolderBox::Text() const {
  if (box_ == nullptr) return std::wstring();
  wchar_t buffer[520] = {};
  GetWindowTextW(box_, buffer, 520);
  return buffer;
}

void FolderBox::SetText(const std::wstring& folder) {
  if (box_ != nullptr) SetWindowTextW(box_, folder.c_str());
}

std::wstring BrowseForProgramFolder(HWND owner, ISetupServices& services,
                                    const std::wstring& folder) {
  WriteLog("OnBtnBrower() path = %s", WideToOem(folder).c_str());
  if (!services.FolderExists(folder)) services.CreateDirectoryChain(folder);
  const std::wstring title = GetLocalizedText(TextId::kSelectFolder);
  BROWSEINFOW info{};
  // Owned by the setup window, the dialog disables it while open: without an
  // owner the window kept taking clicks, so the install button started a run
  // under the open dialog, whose OK then changed the folder that run uses, and
  // a second press of this button opened a second dialog.
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = &BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(folder.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) {
    WriteLog("OnBtnBrower()NULL == idl, error = %p",
             reinterpret_cast<void*>(static_cast<uintptr_t>(GetLastError())));
    return std::wstring();
  }
  wchar_t path[MAX_PATH] = {};
  const BOOL ok = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  return ok ? std::wstring(path) : std::wstring();
}
