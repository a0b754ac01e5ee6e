/*
 * Makes the shell refresh its icons by raising the current user's Shell Icon Size by one,
 * broadcasting the change, waiting, restoring the value and broadcasting again. The registry
 * access, the broadcast and the sleep come in through a ShellIconSources table.
 * SystemShellIconSources builds the real table once as a function-local static, while
 * RefreshShellIconsWith accepts any table, so the order of calls can be observed.
 */
#include "install/shell_icons.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "system/reg_key.h"
#include "system/shell_notify.h"

namespace {

constexpr char kWindowMetricsKey[] = "Control Panel\\Desktop\\WindowMetrics";
constexpr char kIconSizeValue[] = "Shell Icon Size";
constexpr int kDefaultIconSize = 32;
constexpr unsigned kSettleMs = 200;

bool ReadIconSize(std::string& text) {
  CMyRegKey key;
  return key.OpenForRead(RegRoot::kCurrentUser, kWindowMetricsKey) &&
         key.ReadString(kIconSizeValue, text);
}

bool WriteIconSize(const std::string& text) {
  CMyRegKey key;
  return key.Create(RegRoot::kCurrentUser, kWindowMetricsKey) &&
         key.WriteString(kIconSizeValue, text);
}

void Wait(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

const ShellIconSources& SystemShellIconSources() {
  static const ShellIconSources sources{&ReadIconSize, &WriteIconSize,
                                        &BroadcastNonClientMetricsChange, &Wait};
  return sources;
}

void RefreshShellIconsWith(const ShellIconSources& sources) {
  std::string text;
  int size = 0;
  // atoi yields 0 for text that is not a number, so "abc" or "-5" falls back to 32 and "33" is
  // written first.
  if (sources.readIconSize(text)) size = std::atoi(text.c_str());
  if (size <= 0) size = kDefaultIconSize;
  // A changed size makes the shell rebuild its icon cache; the old one goes back.
  sources.writeIconSize(std::to_string(size + 1));
  sources.broadcast();
  sources.wait(kSettleMs);
  // The size written back is the normalised one, so unreadable text is replaced by "32" rather
  // than restored.
  sources.writeIconSize(std::to_string(size));
  sources.broadcast();
}

void RefreshShellIcons() { RefreshShellIconsWith(SystemShellIconSources()); }
