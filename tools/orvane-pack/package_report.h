// Printing a setup package's header and checking its parts.
#pragma once
#include <ostream>
#include <string>

// Prints the header's fields and one line per failed check: the header, the
// uninstaller and the archive must lie inside the file, the signature must
// be "HVmarkPP", the uninstaller's MD5 must match and the archive must begin
// like a 7z archive. True when every check passed.
bool InspectPackage(const std::string& path, std::ostream& out);
