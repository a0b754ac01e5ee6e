// The program folder: the elevated setup runs the product's executable from
// it and registers its uninstaller there, so no one but the administrators
// may write in it. A folder the setup makes gets a protected access list of
// its own, as Program Files has; an existing folder the person chose is
// taken only when it is safe already.
#pragma once
#include <string>

// Makes the missing folders of `path`, each with the program folder's
// protected access list (administrators and SYSTEM full control, users read
// and execute, nothing inherited from above). False only when the path is
// longer than 260.
bool MakeProgramFolderChain(const std::wstring& path);

// True when the existing folder `path` may take the product: no symbolic
// link or junction on its way, and no one but the administrators and the
// system may write in it.
bool IsSafeProgramFolder(const std::wstring& path);
