// The info view: a plain modeless dialog (template 189) for testers that
// shows the download engine's byte ranges as a live table and, on its second
// page, every line of the install log.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/info_view_text.h"
#include "ui/win32/common_dlg.h"

class InfoViewDlg : public CommonDlg {
 public:
  INT_PTR OnInitDialog(HWND window) override;
  // The page buttons, then the base behaviour.
  INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  // Refreshes the table, at most once a second (`nowTick` in milliseconds).
  void Update(const std::vector<InfoRange>& ranges, bool waitingForNetwork, uint32_t nowTick);
  // Appends one line to the log page (on the window's thread).
  void AddLine(const std::wstring& line);

 private:
  void ShowPage(bool table);

  HWND list_ = nullptr;
  HWND log_ = nullptr;
  InfoUpdateGate gate_;
};

// Creates the view without a parent from template 189, centres it and shows
// it; the window then lives until the process ends. Null when it could not
// be made.
HWND OpenInfoView(HINSTANCE module);
// Both do nothing while no view exists. Update runs on the window's thread;
// AddInfoViewLine may be called from any thread (the line is posted to the
// view) and takes ANSI text.
void UpdateInfoView(const std::vector<InfoRange>& ranges, bool waitingForNetwork = false);
void AddInfoViewLine(const char* text);
