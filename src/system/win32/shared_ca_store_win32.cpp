#include "system/shared_ca_store.h"

// Schannel verifies against the system's certificate store: libcurl builds
// no store of its own to share.
bool UseSharedCaStore(CURL*, const std::string&) { return false; }
