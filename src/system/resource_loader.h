// Resources carried by the setup executable, such as the download
// descriptors ("xml" 501 and 502) and the version texts ("txt" 503, 504).
#pragma once
#include <string>

// Loads resource `id` of the named `type` as raw bytes followed by a
// terminating NUL that the string holds too (bytes.size() is the resource
// size + 1). False, with `bytes` unchanged, when the resource is missing or
// empty.
//
// Windows: the executable's own resources, found by numeric id and type
// (a type name or a MAKEINTRESOURCEW number). Host: the file
// "<machine root>/resources/<id>.<type name in lower case>", so that tests
// and the host flow can place one; the type must be a name there.
bool LoadTextResource(int id, const wchar_t* type, std::string& bytes);
