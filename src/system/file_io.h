// Files opened by wide path: whole-file helpers, and the line ends of the
// platform's text files.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// `text` as a text file stores it: every "\n" becomes CR LF on Windows (as
// with fopen "at"), the host keeps it.
std::string TextFileBytes(const std::string& text);

bool FileExists(const std::wstring& path);
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool DeleteFileAt(const std::wstring& path);

// A new file at `path`, opened for binary writing through stdio; the caller
// closes it. Null when anything is at `path` already, a link included: an
// elevated write never lands where a planted link points.
std::FILE* CreateNewStdioFile(const std::wstring& path);
// WriteWholeFile of `size` bytes at `bytes`.
bool WriteWholeFile(const std::wstring& path, const void* bytes, size_t size);
// True when `path` is a folder (or a link to one).
bool FolderExists(const std::wstring& path);
// Moves the file `from` to `to`, replacing a file there (on Windows not a
// read-only one: see MakeFileWritable).
bool ReplaceFileByMove(const std::wstring& from, const std::wstring& to);
// Lets the file `path` be written and replaced again: clears its read-only
// attribute on Windows, gives its owner the write permission on the host.
bool MakeFileWritable(const std::wstring& path);
