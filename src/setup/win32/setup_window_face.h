// The setup window as the controller sees it (ISetupWindow): shows, enables
// and fills the skinned controls and the folder box, moves the window,
// asks the skinned questions and ends the dialog. The controller calls it
// on the window thread and on the installation worker.
#pragma once
#include <windows.h>

#include <string>

#include "setup/setup_window.h"
#include "setup/win32/folder_box.h"
#include "setup/win32/setup_art.h"
#include "setup/win32/setup_controls.h"
#include "ui/win32/common_dlg.h"

// Repaints of the working page (its progress texts and pictures).
constexpr UINT_PTR kRepaintTimer = 2;
// A worker thread's request to repaint at once (a page change off the window
// thread).
constexpr UINT kMsgRepaint = WM_APP + 11;

class SetupWindowFace : public ISetupWindow {
 public:
  // `designHeight` is the dialog's own; every part outlives this object.
  SetupWindowFace(CommonDlg& dialog, int& designHeight, const SetupPictures& pictures,
                  SetupControls& controls, FolderBox& folderBox)
      : dialog_(dialog),
        designHeight_(designHeight),
        pictures_(pictures),
        controls_(controls),
        folderBox_(folderBox) {}

  void ShowControl(SetupControl control, bool show) override;
  void EnableControl(SetupControl control, bool enable) override;
  void SetControlText(SetupControl control, const std::wstring& text) override;
  void SetChecked(SetupControl control, bool checked) override;
  bool IsChecked(SetupControl control) override;
  void StyleFinishedPage() override;
  std::wstring GetFolderText() override;
  void SetFolderText(const std::wstring& folder) override;
  void SetTimer(int id, unsigned periodMs) override;
  void KillTimer(int id) override;
  void SetDesignHeight(int height) override;
  void Minimize() override;
  bool AskQuestion(const std::wstring& title, const std::wstring& text, const std::wstring& yes,
                   const std::wstring& no) override;
  void ShowMessage(const std::wstring& title, const std::wstring& text,
                   const std::wstring& button) override;
  void ShowPlainMessage(const std::wstring& text, const std::wstring& caption) override;
  void PostClose() override;
  void AnswerSentMessages(unsigned milliseconds) override;
  void WriteInfoView(const std::string& text) override;
  void Hide() override;
  void EndDialog() override;
  void Invalidate() override;

 private:
  HWND Window() const { return dialog_.Window(); }

  CommonDlg& dialog_;
  int& designHeight_;
  const SetupPictures& pictures_;
  SetupControls& controls_;
  FolderBox& folderBox_;
};
