/*
 * Checks the running Windows version against the product's supported-systems mask.
 */
#include "setup/system_support.h"

#include "config/product_answers.h"
#include "system/windows_version.h"

bool IsSystemSupported() {
  if (!IsWin7OrLater()) return false;
  return IsVersionSupported(true, GetWindowsVersionFlag(), GetSupportedSystemsMask());
}
