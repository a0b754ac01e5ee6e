// Code-page conversions. On Windows "ANSI" and "OEM" are the system's code
// pages; on the host both are UTF-8.
#pragma once
#include <string>

std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
std::string WideToOem(const std::wstring& text);
// Lower-cases a wide text as CharLowerW does.
std::wstring LowerWide(const std::wstring& text);
