// Whether the product may be installed on the running Windows.
#pragma once

// Never before Windows 7; otherwise the running version's flag must meet the
// product's supported-systems mask.
bool IsSystemSupported();
