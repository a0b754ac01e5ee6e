// One program of the sample product. Each start appends a line to
// "<own file name>.runs.txt" in the program's folder: the exit code it ends
// with, a tab and its whole command line (UTF-8). The optional file
// "<own file name>.behaviour.txt" beside it sets "exit=N" (the exit code,
// default 0) and "stay=MS" (milliseconds to keep running before that; -1:
// until ended from outside).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string narrow(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, &narrow[0], needed, nullptr, nullptr);
  return narrow;
}

std::wstring OwnPath() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return std::wstring(buffer, length);
}

struct Behaviour {
  int exitCode = 0;
  long stayMs = 0;
};

Behaviour ReadBehaviour(const std::wstring& path) {
  Behaviour behaviour;
  FILE* file = _wfopen(path.c_str(), L"r");
  if (file == nullptr) return behaviour;
  char line[128];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "exit=", 5) == 0) behaviour.exitCode = std::atoi(line + 5);
    if (std::strncmp(line, "stay=", 5) == 0) behaviour.stayMs = std::atol(line + 5);
  }
  std::fclose(file);
  return behaviour;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring self = OwnPath();
  const Behaviour behaviour = ReadBehaviour(self + L".behaviour.txt");
  FILE* record = _wfopen((self + L".runs.txt").c_str(), L"ab");
  if (record != nullptr) {
    const std::string line =
        std::to_string(behaviour.exitCode) + "\t" + ToUtf8(GetCommandLineW()) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), record);
    std::fclose(record);
  }
  if (behaviour.stayMs != 0)
    Sleep(behaviour.stayMs < 0 ? INFINITE : static_cast<DWORD>(behaviour.stayMs));
  return behaviour.exitCode;
}
