#!/usr/bin/env bash
# DLLs planted beside the setup are never loaded. The setup runs elevated
# from the user's Downloads folder, where a browser saves whatever a page
# offers: a DLL there under the name of one the setup uses would run as
# administrator. Checked two ways:
#  - the import table: the executable imports directly only Windows' known
#    DLLs (always taken from System32);
#  - a run: marker DLLs (wine/planted/planted_dll.cpp) under the names of the
#    DLLs the setup uses or might use, in its folder and in the current
#    folder; the setup starts, shows its window, answers a screen reader's
#    walk (which loads oleacc), ends on Escape, and no marker was loaded.
# Wine prefers its own copies of the DLLs it ships over one beside a program;
# Windows takes a non-known DLL from the program's folder first. The run asks
# Wine to prefer a native DLL for the planted names, as Windows would.
set -uo pipefail
exe=$(readlink -f "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
planted=${ORVANE_PLANTED_DLL:-$(dirname "$exe")/orvane_planted.dll}
source "$root/tests/wine/window_test_prologue.sh"

# Known DLLs of every Windows the setup runs on (7 to 11): the loader takes
# them from System32 whatever lies beside the program.
known="advapi32 comdlg32 gdi32 imm32 kernel32 msvcrt normaliz ole32 oleaut32 psapi shell32
       shlwapi user32 wldap32 ws2_32"
# What the setup loads itself, binds at a first call from System32
# (src/system/win32/lazy_imports.inc), or Windows' DLLs load for it.
# Not version.dll: Wine's own user32 imports it, so Wine loads it while it
# starts the process, before any of the setup's code runs (Windows takes a
# known DLL's imports from System32).
planted_names="bcrypt crypt32 netapi32 secur32 dwmapi iphlpapi comctl32 uxtheme winmm
               msimg32 userenv wtsapi32 dnsapi mswsock cryptbase sspicli winhttp wininet urlmon
               iertutil dbghelp profapi cryptsp rsaenh ncrypt msasn1 wintrust propsys oleacc"

direct_imports() { # lower-case names without ".dll"
  i686-w64-mingw32-objdump -p "$exe" |
    awk '/^The Import Tables/ { on = 1 } /^The Delay Import Tables|^The Export Tables|^PE File Base Relocations/ { on = 0 }
         on && /DLL Name:/ { print tolower($3) }' | sed 's/\.dll$//'
}
not_known_imports() {
  local name bad=0
  for name in $(direct_imports); do
    if ! grep -qw -- "$name" <<<"$known"; then echo "  imports $name.dll directly"; bad=1; fi
  done
  [ "$bad" -eq 0 ]
}
check "the executable has an import table" bash -c '[ -n "$0" ]' "$(direct_imports)"
check "only known DLLs are imported directly" not_known_imports

if [ ! -f "$planted" ]; then
  echo "FAILED: the marker DLL $planted is missing (build target orvane_planted_dll)"
  exit 1
fi

# Wine prefers a native DLL for the planted names (see above); the harness's
# own overrides stay.
plant=$(for name in $planted_names $(direct_imports); do
  grep -qw -- "$name" <<<"$known" || echo "$name"
done | sort -u)
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$(tr '\n' ',' <<<"$plant" | sed 's/,$//')=n,b"

wine_prepare || exit 1
xvfb_start || exit 1

downloads="$(wine_user_dir)/Downloads/planted"
current="$(wine_user_dir)/Documents/planted-current"
rm -rf "$downloads" "$current"
mkdir -p "$downloads" "$current"
cp "$exe" "$downloads/OrvaneDownloaderSetup.exe"
for name in $plant; do
  cp "$planted" "$downloads/$name.dll" && cp "$planted" "$current/$name.dll" || exit 1
done
check "$(wc -w <<<"$plant") marker DLLs planted in each folder" [ -f "$downloads/dwmapi.dll" ]

title="Orvane Downloader Installer"
# Started from the second folder, which is then the process's current one.
cd "$current" && wine_start "$downloads/OrvaneDownloaderSetup.exe"
cd "$root" || exit 1
if window=$(wine_window_id "$title" 300); then
  check "the setup shows its window" true
  wine_screenshot "$root/build/screens/dll-planting.png"
  # A screen reader's query (the walker, another process) makes the setup
  # load oleacc, which is planted too.
  walker="$(dirname "$exe")/orvane_accessibility_walk.exe"
  tree=$(mktemp -d)/tree.txt
  # Only the setup's own object (through oleacc's LresultFromObject) names
  # the install button; the system's stand-in knows no skinned control.
  walked() {
    wine "$walker" "$title" "$(winepath -w "$tree" 2>/dev/null)" >/dev/null 2>&1 &&
      tr -d '\r' <"$tree" | cut -f4 | grep -qx "Click to Install"
  }
  check "a screen reader's walk is answered by the setup's own object" walked
  wine_key "$window" Escape
  check "the setup ends on Escape" wine_wait 120
else
  check "the setup shows its window" false
  wine_wait 5
fi
loaded_markers() {
  local found
  found=$(cd "$downloads" && ls -- *.loaded 2>/dev/null; cd "$current" && ls -- *.loaded 2>/dev/null)
  [ -z "$found" ] && return 0
  echo "  loaded: $(tr '\n' ' ' <<<"$found")"
  return 1
}
check "no planted DLL was loaded (setup folder, current folder)" loaded_markers
wineserver -k 2>/dev/null || true
rm -rf "$downloads" "$current"
[ "$failures" -eq 0 ]
