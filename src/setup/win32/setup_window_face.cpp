/*
 * Carries out the controller's requests on the setup window. Control changes go to the skinned
 * controls under their recursive lock, except for the path edit, which goes to the folder box.
 * Timers, moves, messages and ending the dialog go through Win32 on the dialog's window. Since
 * calls come from both the window thread and the installation worker, Invalidate repaints directly
 * only on the window thread and otherwise posts kMsgRepaint.
 */
#include "setup/win32/setup_window_face.h"

#include <mutex>

#include "ui/win32/info_view_dlg.h"
#include "ui/win32/skin_message_box.h"

void SetupWindowFace::ShowControl(SetupControl control, bool show) {
  // The path edit is not a skinned control, so it goes to the folder box without taking the
  // controls' lock.
  if (control == kCtrlPathEdit) {
    folderBox_.Show(show);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(controls_.Lock());
  if (CommonCtrl* c = controls_.Get(control)) c->SetVisible(show);
}

void SetupWindowFace::EnableControl(SetupControl control, bool enable) {
  if (control == kCtrlPathEdit) {
    folderBox_.Enable(enable);
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(controls_.Lock());
  if (CommonCtrl* c = controls_.Get(control)) c->SetEnabled(enable);
}

void SetupWindowFace::SetControlText(SetupControl control, const std::wstring& text) {
  std::lock_guard<std::recursive_mutex> hold(controls_.Lock());
  if (CommonCtrl* c = controls_.Get(control)) c->SetText(text);
  // Refitting stays under the lock, so the install button's size follows its new label before
  // anything is painted.
  if (control == kCtrlInstallButton) controls_.FitInstallButton();
}

void SetupWindowFace::SetChecked(SetupControl control, bool checked) {
  std::lock_guard<std::recursive_mutex> hold(controls_.Lock());
  if (CheckButtonCtrl* c = controls_.Check(control)) c->SetChecked(checked);
}

bool SetupWindowFace::IsChecked(SetupControl control) {
  std::lock_guard<std::recursive_mutex> hold(controls_.Lock());
  // A missing control, or one that is not a check box, reads as unchecked.
  const CheckButtonCtrl* c = controls_.Check(control);
  return c != nullptr && c->IsChecked();
}

void SetupWindowFace::StyleFinishedPage() { controls_.StyleFinishedPage(pictures_); }

std::wstring SetupWindowFace::GetFolderText() { return folderBox_.Text(); }

void SetupWindowFace::SetFolderText(const std::wstring& folder) { folderBox_.SetText(folder); }

void SetupWindowFace::SetTimer(int id, unsigned periodMs) {
  ::SetTimer(Window(), static_cast<UINT_PTR>(id), periodMs, nullptr);
}

void SetupWindowFace::KillTimer(int id) { ::KillTimer(Window(), static_cast<UINT_PTR>(id)); }

void SetupWindowFace::SetDesignHeight(int height) {
  // An unchanged height returns early, with no move and no repaint.
  if (height == designHeight_) return;
  designHeight_ = height;
  RECT rect{};
  GetWindowRect(Window(), &rect);
  // The left edge, top edge and width are kept; only the design height, converted by ScaleByDpi,
  // changes.
  MoveWindow(Window(), rect.left, rect.top, rect.right - rect.left, dialog_.ScaleByDpi(height),
             TRUE);
  Invalidate();
}

void SetupWindowFace::Minimize() { ShowWindow(Window(), SW_MINIMIZE); }

bool SetupWindowFace::AskQuestion(const std::wstring& title, const std::wstring& text,
                                  const std::wstring& yes, const std::wstring& no) {
  // Only a return of 1629 counts as yes; every other return counts as no.
  return AskSkinMessage(Window(), title, text, yes, no) == 1629;
}

void SetupWindowFace::ShowMessage(const std::wstring& title, const std::wstring& text,
                                  const std::wstring& button) {
  ShowSkinMessage(Window(), title, text, button);
}

void SetupWindowFace::ShowPlainMessage(const std::wstring& text, const std::wstring& caption) {
  // The box has no owner window, so it does not depend on the setup window.
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

// The close message is posted rather than sent, so it runs later on the window thread, after the
// caller returns.
void SetupWindowFace::PostClose() { PostMessageW(Window(), WM_CLOSE, 0, 0); }

void SetupWindowFace::AnswerSentMessages(unsigned milliseconds) {
  // Returns as soon as a message is sent to this thread (or the time is up);
  // the peek then delivers the sent messages and removes nothing posted.
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_SENDMESSAGE);
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void SetupWindowFace::WriteInfoView(const std::string& text) { AddInfoViewLine(text.c_str()); }

void SetupWindowFace::Hide() {
  ::KillTimer(Window(), kRepaintTimer);
  ShowWindow(Window(), SW_HIDE);
}

void SetupWindowFace::EndDialog() {
  SetUnhandledExceptionFilter(nullptr);
  ::EndDialog(Window(), 0);
}

void SetupWindowFace::Invalidate() {
  // If no window exists yet, there is nothing to repaint.
  if (Window() == nullptr) return;
  if (GetWindowThreadProcessId(Window(), nullptr) == GetCurrentThreadId()) {
    InvalidateRect(Window(), nullptr, FALSE);
  } else {
    // A page change on a worker (the download's end, the installation's
    // end): the window thread repaints at once rather than leaving the old
    // page up until its next paint.
    PostMessageW(Window(), kMsgRepaint, 0, 0);
  }
}
