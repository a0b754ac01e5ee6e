// The process' DPI awareness and a window's DPI. The manifest declares
// per-monitor awareness (v2, with the older forms for older systems); the
// calls here do the same at run time where a manifest's setting is not
// honoured. Every function is looked up in its System32 DLL, as systems
// before Windows 10 lack the newer ones.
#pragma once
#include <windows.h>

// Per-monitor v2 awareness, else per-monitor, else system awareness. Does
// nothing where the manifest already set it (the calls then fail).
void DeclareDpiAwareness();

// The DPI of the monitor `window` is on, or the system's where the system
// has no per-monitor DPI; 96 when nothing answers.
int WindowDpi(HWND window);
