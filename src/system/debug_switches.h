// The optional debug file KesDebugConfig.ini in the Documents folder,
// section "root". Absent file or key: every value is 0.
#pragma once
#include <string>

std::wstring GetDebugConfigPath();
// The integer of `key`, 0 when the file or key is missing.
int ReadDebugValue(const wchar_t* key);
// A switch is on only when the file exists and its value is exactly 1.
bool ReadDebugSwitch(const wchar_t* key);
// "setup_test_mode"; a true answer is remembered, a false one read again.
bool IsSetupTestMode();
// Drops the remembered answer, so tests of one process start afresh.
void ForgetSetupTestMode();

constexpr wchar_t kSwitchShowInfoView[] = L"show_info_view";
constexpr wchar_t kSwitchSetupTestMode[] = L"setup_test_mode";
constexpr wchar_t kSwitchSetupTestLanguage[] = L"setup_test_language";
constexpr wchar_t kSwitchTestTokenFromCookies[] = L"test_token_from_cookies";
