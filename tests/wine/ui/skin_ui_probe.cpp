// Opens the skinned windows one after another for tests/wine/skin_ui_test.sh,
// which drives them with xdotool and reads what each answered:
//   orvane_skin_ui_probe.exe RESULT-FILE STEP...
// STEP is "show:LANGID" (one-button box), "ask:LANGID" (two-button box) or
// "info" (the info view fed by the install log). After each step one line
// goes to RESULT-FILE: "show LANGID RESULT", "ask LANGID RESULT" or
// "info rows A B C lines N".
#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "config/localized_text.h"
#include "resources/resource_ids.h"
#include "system/install_log.h"
#include "ui/info_view_text.h"
#include "ui/win32/info_view_dlg.h"
#include "ui/win32/skin_message_box.h"

namespace {

std::wstring g_resultFile;

void Report(const std::string& line) {
  FILE* file = _wfopen(g_resultFile.c_str(), L"ab");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

void UseLanguage(int languageId) {
  LocalizedTexts& texts = GetLocalizedTexts();
  texts.SetProductName(L"Orvane Downloader");
  texts.Load(languageId);
}

int LogLineSink(const char* text) {
  AddInfoViewLine(text);
  return 1;
}

// Runs the messages of the thread for `ms` milliseconds or until `view` is
// hidden.
void Pump(HWND view, DWORD ms) {
  const DWORD start = GetTickCount();
  while (IsWindowVisible(view) && GetTickCount() - start < ms) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageW(view, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    Sleep(10);
  }
}

std::vector<InfoRange> SampleRanges(int count) {
  std::vector<InfoRange> ranges;
  const uint32_t mib = 1048576;
  for (int i = 0; i < count; ++i) {
    InfoRange r;
    r.id = i + 1;
    r.start = static_cast<uint32_t>(i) * 2 * mib;
    r.end = r.start + 2 * mib;
    r.pos = r.start + static_cast<uint32_t>(i + 1) * 256 * 1024;
    r.speed = 150000u * static_cast<uint32_t>(i + 1);
    r.status = i % 4;
    r.url =
        "http://127.0.0.1:8080/download/mirror" + std::to_string(i + 1) + "/OrvaneDownloader.exe";
    ranges.push_back(r);
  }
  return ranges;
}

void RunInfoView(HINSTANCE module) {
  HWND view = OpenInfoView(module);
  if (view == nullptr) {
    Report("info failed");
    return;
  }
  HWND table = GetDlgItem(view, IDC_INFO_TABLE);
  auto rows = [&] { return static_cast<long>(SendMessageW(table, LVM_GETITEMCOUNT, 0, 0)); };

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  GetLog().Init(std::wstring(temp) + L"orvane_skin_ui_probe.log");
  GetLog().SetLineSink(&LogLineSink);
  WriteLog("Setup Init. Version 1.0.6.0\n");
  WriteLog("Download_Start : %d ranges on %d mirrors.\n", 4, 3);
  for (int i = 1; i <= 20; ++i) WriteLog("Range %d : 262144 bytes written.\n", i);

  UpdateInfoView(SampleRanges(2));
  const long first = rows();
  UpdateInfoView(SampleRanges(3));  // too soon: the table stays
  const long second = rows();
  Pump(view, 1100);
  UpdateInfoView(SampleRanges(4));
  const long third = rows();
  // Where the test clicks the "Log" page button: its centre in the view's
  // client coordinates (the X window Wine gives the view is its client area).
  RECT button{};
  GetWindowRect(GetDlgItem(view, IDC_INFO_PAGE_LOG), &button);
  POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
  ScreenToClient(view, &centre);
  char ready[64];
  std::snprintf(ready, sizeof ready, "info ready %ld %ld", static_cast<long>(centre.x),
                static_cast<long>(centre.y));
  Report(ready);

  Pump(view, 600000);  // until the view is closed
  const long lines = static_cast<long>(SendDlgItemMessageW(view, IDC_INFO_LOG, LB_GETCOUNT, 0, 0));
  GetLog().SetLineSink(nullptr);
  char text[128];
  std::snprintf(text, sizeof text, "info rows %ld %ld %ld lines %ld", first, second, third, lines);
  Report(text);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  g_resultFile = argv[1];
  HINSTANCE module = GetModuleHandleW(nullptr);
  for (int i = 2; i < argc; ++i) {
    const std::wstring step = argv[i];
    if (step == L"info") {
      RunInfoView(module);
      continue;
    }
    const size_t colon = step.find(L':');
    if (colon == std::wstring::npos) return 2;
    const std::wstring kind = step.substr(0, colon);
    const int language = std::wcstol(step.c_str() + colon + 1, nullptr, 10);
    UseLanguage(language);
    const std::wstring title = L"Orvane Downloader";
    int32_t result = 0;
    if (kind == L"show") {
      result = ShowSkinMessage(nullptr, title, GetLocalizedText(TextId::kNotEnoughSpace),
                               GetLocalizedText(TextId::kOk));
    } else {
      result = AskSkinMessage(nullptr, title, GetLocalizedText(TextId::kQuitInstallQuestion),
                              GetLocalizedText(TextId::kYes), GetLocalizedText(TextId::kNo));
    }
    char line[64];
    const std::string name(kind.begin(), kind.end());
    std::snprintf(line, sizeof line, "%s %d %d", name.c_str(), language, static_cast<int>(result));
    Report(line);
  }
  return 0;
}
