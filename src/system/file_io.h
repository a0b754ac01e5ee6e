// Files opened by wide path: whole-file helpers, and the line ends of the
// platform's text files.
#pragma once
#include <string>

// `text` as a text file stores it: every "\n" becomes CR LF on Windows (as
// with fopen "at"), the host keeps it.
std::string TextFileBytes(const std::string& text);

bool FileExists(const std::wstring& path);
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool DeleteFileAt(const std::wstring& path);
