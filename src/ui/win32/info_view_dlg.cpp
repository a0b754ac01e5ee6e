/*
 * Shows a modeless tester window with two pages: a list-view table of download ranges and a list
 * box of log lines. Two command buttons switch between the pages. OpenInfoView creates the window.
 * The dialog procedure creates the single InfoViewDlg on the first message and passes every
 * message to it. The handle is stored in State() only after creation returns. UpdateInfoView
 * rebuilds the table on the window's thread. AddInfoViewLine can run on any thread: it posts a
 * heap string with kAddLineMessage, and the procedure takes ownership of it and appends it.
 */
#include "ui/win32/info_view_dlg.h"

#include <commctrl.h>

#include <memory>
#include <mutex>
#include <string>

#include "resources/resource_ids.h"
#include "system/text_convert.h"

namespace {

// A posted log line; lParam carries the text, which the view takes over.
constexpr UINT kAddLineMessage = WM_APP + 0x189;
// The log page keeps the newest lines.
constexpr LRESULT kMaxLogLines = 50000;

// Shared by OpenInfoView, which sets the window once it exists, and AddInfoViewLine; while the
// window is null, log lines are dropped.
struct InfoViewState {
  std::mutex lock;  // guards window (the log sink runs on any thread)
  HWND window = nullptr;
};

InfoViewState& State() {
  static InfoViewState state;
  return state;
}

// The process-wide view, created by its dialog procedure on the first
// message it receives.
std::unique_ptr<InfoViewDlg>& Instance() {
  static std::unique_ptr<InfoViewDlg> instance;
  return instance;
}

INT_PTR CALLBACK InfoViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The instance is created on the first call, so every message, WM_INITDIALOG included, reaches
  // the same object.
  if (!Instance()) Instance() = std::make_unique<InfoViewDlg>();
  if (message == kAddLineMessage) {
    // Taking ownership here frees the text once it is appended; the message is answered here and
    // never reaches the base procedure.
    std::unique_ptr<std::wstring> line(reinterpret_cast<std::wstring*>(lParam));
    if (line) Instance()->AddLine(*line);
    return 1;
  }
  return Instance()->DialogProc(window, message, wParam, lParam);
}

std::wstring Wide(const std::string& text) { return AnsiToWide(text); }

}  // namespace

INT_PTR InfoViewDlg::OnInitDialog(HWND window) {
  CommonDlg::OnInitDialog(window);
  SetWindowTextW(window, L"Info View");
  list_ = GetDlgItem(window, IDC_INFO_TABLE);
  log_ = GetDlgItem(window, IDC_INFO_LOG);
  const auto& columns = InfoColumns();
  for (int i = 0; i < kInfoColumnCount; ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = columns[i].width;
    column.pszText = const_cast<wchar_t*>(columns[i].title);
    SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(&column));
  }
  // The table starts empty; rows arrive only through Update.
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  ShowPage(true);
  return 1;
}

INT_PTR InfoViewDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    if (LOWORD(wParam) == IDC_INFO_PAGE_TABLE) {
      ShowPage(true);
    } else if (LOWORD(wParam) == IDC_INFO_PAGE_LOG) {
      ShowPage(false);
    }
  }
  return CommonDlg::DialogProc(window, message, wParam, lParam);
}

void InfoViewDlg::ShowPage(bool table) {
  ShowWindow(list_, table ? SW_SHOW : SW_HIDE);
  ShowWindow(log_, table ? SW_HIDE : SW_SHOW);
}

void InfoViewDlg::Update(const std::vector<InfoRange>& ranges, bool waitingForNetwork,
                         uint32_t nowTick) {
  // Nothing happens while the list control is missing or gate_ refuses this tick; the table keeps
  // its last contents.
  if (list_ == nullptr || !gate_.TryPass(nowTick)) return;
  // Each refresh rebuilds the table: every row is deleted, then reinserted in the order
  // BuildInfoRows returns.
  SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
  const std::vector<InfoRow> rows = BuildInfoRows(ranges, waitingForNetwork);
  for (size_t r = 0; r < rows.size(); ++r) {
    std::wstring first = Wide(rows[r][0]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(r);
    item.pszText = &first[0];
    const auto index =
        static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // If the insertion fails, the row's other cells are skipped, since there is no item index to
    // set them on.
    if (index < 0) continue;
    for (int c = 1; c < kInfoColumnCount; ++c) {
      // Empty cells stay blank instead of being set.
      if (rows[r][c].empty()) continue;
      std::wstring text = Wide(rows[r][c]);
      LVITEMW cell{};
      cell.iSubItem = c;
      cell.pszText = &text[0];
      SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&cell));
    }
  }
}

void InfoViewDlg::AddLine(const std::wstring& line) {
  if (log_ == nullptr) return;
  // Deletes the oldest lines from the top until there is room; at 50000 lines one is removed, so
  // the count stays at 50000 after the add.
  while (SendMessageW(log_, LB_GETCOUNT, 0, 0) >= kMaxLogLines) {
    SendMessageW(log_, LB_DELETESTRING, 0, 0);
  }
  SendMessageW(log_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

HWND OpenInfoView(HINSTANCE module) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  HWND window =
      CreateDialogParamW(module, MAKEINTRESOURCEW(IDD_INFO_VIEW), nullptr, &InfoViewProc, 0);
  if (window == nullptr) return nullptr;
  RECT rect{};
  GetWindowRect(window, &rect);
  const int left = GetSystemMetrics(SM_CXSCREEN) / 2 - rect.right / 2;
  const int top = GetSystemMetrics(SM_CYSCREEN) / 2 - rect.bottom / 2;
  // SWP_NOSIZE keeps the template's size, so only the position changes.
  SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window, SW_SHOW);
  // The handle is published after the window is placed and shown, so lines logged before this
  // point are dropped.
  std::lock_guard<std::mutex> hold(State().lock);
  State().window = window;
  return window;
}

void UpdateInfoView(const std::vector<InfoRange>& ranges, bool waitingForNetwork) {
  if (!Instance()) return;
  // Update receives the current tick in milliseconds, and its gate decides whether the table is
  // redrawn.
  Instance()->Update(ranges, waitingForNetwork, GetTickCount());
}

void AddInfoViewLine(const char* text) {
  if (text == nullptr) return;
  // The lock is held through the post, so the handle cannot change between the null check and
  // PostMessageW.
  std::lock_guard<std::mutex> hold(State().lock);
  if (State().window == nullptr) return;
  auto line = std::make_unique<std::wstring>(AnsiToWide(text));
  // Trailing line ends would show as boxes in the list.
  while (!line->empty() && (line->back() == L'\n' || line->back() == L'\r')) line->pop_back();
  // If posting fails, line still owns the text and frees it on return.
  if (PostMessageW(State().window, kAddLineMessage, 0, reinterpret_cast<LPARAM>(line.get()))) {
    line.release();  // the view's procedure owns it now
  }
}
