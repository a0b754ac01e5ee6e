# The start of the tests that drive the product exe itself (no loopback run):
# source it after setting `root`. It loads the Wine harness, skips where
# 32-bit programs cannot run, ends Wine and the display on exit, and gives
# `check` (tests/wine/checks.sh).
source "$root/scripts/wine/env.sh"
wine_require_i386
trap wine_cleanup EXIT
source "$root/tests/wine/checks.sh"
