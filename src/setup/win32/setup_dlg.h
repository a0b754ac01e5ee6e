// The setup window. Until its pages and the installation flow arrive it is
// the empty skinned dialog of its design size: it opens centred, reads the run
// options and ends when the user cancels it (Escape or IDCANCEL).
#pragma once
#include <memory>

#include "app/run_options.h"
#include "ui/win32/common_dlg.h"

class SetupDlg : public CommonDlg {
 public:
  static constexpr int kDesignWidth = 622;
  static constexpr int kDesignHeight = 405;

  SetupDlg();

  INT_PTR OnInitDialog(HWND window) override;
  void OnPaint() override;

  const RunOptions& Options() const { return runOptions_; }

 private:
  RunOptions runOptions_;
};

// The process-wide setup window object, alive while its dialog runs.
std::shared_ptr<SetupDlg>& SetupDlgInstance();

// Dialog procedure given to DialogBoxParamW: attaches the drop shadow and
// forwards every message to the SetupDlg object; 0 while none exists.
INT_PTR CALLBACK SetupDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
