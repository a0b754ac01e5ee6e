// Making the shell redraw its icons: the icon size setting is raised by one,
// announced, and put back.
#pragma once
#include <functional>
#include <string>

// The calls the refresh makes, passed in so tests can see their order.
struct ShellIconSources {
  // "Shell Icon Size" of HKEY_CURRENT_USER\Control Panel\Desktop\WindowMetrics.
  std::function<bool(std::string& text)> readIconSize;
  std::function<bool(const std::string& text)> writeIconSize;  // REG_SZ
  std::function<void()> broadcast;                             // WM_SETTINGCHANGE
  std::function<void(unsigned milliseconds)> wait;
};

// The registry, the broadcast and a real wait.
const ShellIconSources& SystemShellIconSources();

// Reads the size (missing or not positive: 32), writes size + 1, broadcasts,
// waits 200 ms, writes the size read back and broadcasts again.
void RefreshShellIconsWith(const ShellIconSources& sources);
void RefreshShellIcons();
