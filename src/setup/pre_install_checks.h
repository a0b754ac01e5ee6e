// The checks before an installation: the edition against the system, the
// system's support, the folder (made when missing) and its free space. Each
// refusal shows its message in a skinned box owned by the window.
#pragma once
#include <cstdint>
#include <string>

#include "setup/flow_services.h"
#include "setup/setup_window.h"

// Required megabytes for a package of `packageSize` bytes in `folder`.
uint64_t RequiredSpaceMB(uint64_t packageSize, const std::wstring& folder);

// True when the installation may start. Once the folder passed, `folder` is
// the folder box's text (at most 519 characters, its chain made), also when
// the free space then refuses it. An existing folder other than the
// `proposed` one (the earlier installation's, registered by an elevated
// run, or the one below Program Files) is the person's choice: it must be
// safe (ISetupServices::IsSafeProgramFolder).
bool RunPreInstallChecks(ISetupWindow& window, ISetupServices& services, bool is64Edition,
                         uint64_t packageSize, std::wstring& folder,
                         const std::wstring& proposed = std::wstring());
