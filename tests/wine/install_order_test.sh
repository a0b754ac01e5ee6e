#!/usr/bin/env bash
# The installation order under Wine, checked from outside: the build's
# orvane_install_runner installs the sample package into the prefix, then
# this script reads what it left: the program folder against the sample's
# files, uninstall.exe and its ".bin" against the package, the desktop and
# Programs shortcuts (read back by the runner), the uninstall key
# ("wine reg query"), the command line the main executable recorded, and a
# second installation over the first. Last, two closing rounds must stop two
# of three running processes of one of the product's names.
# Usage: install_order_test.sh SETUP_EXE (the runner and the sample package
# are looked for beside it; the package is packed when missing or stale).
set -uo pipefail
exe=$(readlink -f "$1")
build=$(dirname "$exe")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
host_build=${ORVANE_HOST_BUILD:-$root/build/host}
source "$root/scripts/wine/env.sh"

wine_require_i386
trap wine_cleanup EXIT

failures=0
check() { # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

runner=$build/orvane_install_runner.exe
samples=$build/samples
package=$samples/OrvaneDownloaderSample.exe
[ -f "$runner" ] || { echo "FAILED: $runner missing (build the orvane_install_runner target)"; exit 1; }
stale=0
[ -f "$package" ] || stale=1
for program in "$samples/uninstall.exe" "$samples/product/"*.exe; do
  [ "$program" -nt "$package" ] && stale=1
done
if [ "$stale" = 1 ]; then
  "$root/scripts/pack-sample" --win-build "$build" --host-build "$host_build" ||
    { echo "FAILED: the sample package could not be packed"; exit 1; }
fi

wine_prepare || exit 1
xvfb_start || exit 1

# The 32-bit program sees "Program Files (x86)" and the registry's 32-bit
# view; its uninstall key must not appear in the 64-bit one.
drive_c=$WINEPREFIX/drive_c
program_files="Program Files (x86)"
view_key='HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall'
other_view_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
product="Orvane Downloader"
folder=$drive_c/$program_files/$product
folder_win="C:\\$program_files\\$product"
main_exe_win="$folder_win\\$product.exe"
user_dir=$(wine_user_dir)
desktop_link=$user_dir/Desktop/$product.lnk
user_programs=$user_dir/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/$product
common_programs=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/$product
key="$view_key\\$product"
runs=$folder/$product.exe.runs.txt

# A Unix path as the program sees it: C: for the prefix's drive, Z: else.
win_path() {
  local path=$1
  case $path in
    "$drive_c"/*) path="C:/${path#"$drive_c"/}" ;;
    *) path="Z:$path" ;;
  esac
  printf '%s' "${path//\//\\}"
}

# The registry through the 64-bit reg.exe, which sees both views by their
# own paths (a 32-bit one would be redirected).
wine_reg() { "$(command -v wine64 || echo /usr/lib/wine/wine64)" reg "$@" 2>/dev/null | tr -d '\r'; }

# Earlier results out of the way.
rm -rf "$folder" "$user_programs" "$common_programs"
rm -f "$desktop_link"
wine_reg delete "$key" /f >/dev/null || true
wine_reg delete "$other_view_key\\$product" /f >/dev/null || true

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-install-order.XXXXXX")
trap 'wine_cleanup; rm -rf "$scratch"' EXIT
run_runner() { # output-file limit args...
  local out=$1 limit=$2; shift 2
  : >"$out"
  WINE_OUTPUT=$out wine_run "$limit" "$runner" "$@"
  local rc=$?
  tr -d '\r' <"$out" >"$out.txt"
  return $rc
}

# The product's data folder in AppData also marks an earlier installation.
expect_new=1
[ -d "$user_dir/AppData/Roaming/$product" ] && expect_new=0

# --- The installation -------------------------------------------------------
seconds=42
install_args=("$(win_path "$package")" --version 1.0.6.0 --release-date 01/09/2022
  --seconds "$seconds")
first=$scratch/first
run_runner "$first" 300 "${install_args[@]}"
rc=$?
if [ "$rc" -ne 0 ] || ! grep -qx installed "$first.txt"; then
  fail "the runner installed the sample package (exit code $rc):"
  sed 's/^/    /' "$first.txt"
  exit 1
fi
echo "ok: the runner installed the sample package"

# What the steps answered, in order, and nothing reported but the token step's
# call (it has its own thread).
step_lines() { grep -E '^(step|observer): ' "$1" | grep -v '^observer: LookUpCookieToken '; }
expected_calls() { # new-flag
  printf 'step: %s\n' "unpack installed new=$1" "main executable run" registered
}
check "the steps in order: unpacked (new=$expect_new), main executable run, registered" \
  diff <(step_lines "$first.txt") <(expected_calls "$expect_new")
check "the token step looked up the cookie token with the program folder" \
  grep -qxF "observer: LookUpCookieToken $folder_win\\" "$first.txt"
check "the program folder is $folder_win" grep -qxF "program folder: $folder_win" "$first.txt"
token=$(sed -n 's/^token: //p' "$first.txt")
check "a random token of 32 hex digits" grep -qxE '[0-9a-f]{32}' <<<"$token"

# --- The program folder -----------------------------------------------------
same_files() { # every file of the sample's product folder, byte for byte
  local file ok=0
  while IFS= read -r -d '' file; do
    cmp -s "$samples/product/$file" "$folder/$file" || { echo "    differs or missing: $file"; ok=1; }
  done < <(cd "$samples/product" && find . -type f -printf '%P\0')
  return $ok
}
check "the sample's files unpacked byte for byte into $program_files\\$product" same_files
only_expected_entries() { # nothing beyond the product, uninstaller and records
  local extra
  extra=$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | while IFS= read -r entry; do
    case $entry in
      uninstall.exe | uninstall.exe.bin | "$product.exe.runs.txt" | InstallerTemp) ;;
      *) [ -e "$samples/product/$entry" ] || echo "$entry" ;;
    esac
  done)
  [ -z "$extra" ] || { echo "    unexpected: $extra"; return 1; }
}
check "no other files in the program folder" only_expected_entries
uninstaller_size=$(stat -c %s "$samples/uninstall.exe")
check "uninstall.exe is the package's executable part" \
  cmp -s <(head -c "$uninstaller_size" "$package") "$folder/uninstall.exe"
only_offset_differs() { # from the sample's uninstaller: the header offset at byte 32
  [ "$(stat -c %s "$folder/uninstall.exe")" = "$uninstaller_size" ] &&
    [ "$(od -An -tu4 -j32 -N4 "$folder/uninstall.exe" | tr -d ' ')" = "$uninstaller_size" ] &&
    { cmp -l "$samples/uninstall.exe" "$folder/uninstall.exe" || true; } |
    awk '$1 < 33 || $1 > 36 { bad = 1 } END { exit bad }'
}
check "uninstall.exe is the sample's uninstaller with the header offset at byte 32" \
  only_offset_differs
header_is_bin() { # the 4096-byte header that follows the uninstaller in the package
  [ "$(stat -c %s "$folder/uninstall.exe.bin")" = 4096 ] &&
    cmp -s <(tail -c +$((uninstaller_size + 1)) "$package" | head -c 4096) "$folder/uninstall.exe.bin"
}
check "uninstall.exe.bin is the package header" header_is_bin

# --- Shortcuts ---------------------------------------------------------------
link_holds() { # unix-path: target, working folder and description as made
  local out=$scratch/link
  [ -f "$1" ] || { echo "    missing: $1"; return 1; }
  run_runner "$out" 60 --read-link "$(win_path "$1")" || { sed 's/^/    /' "$out.txt"; return 1; }
  diff <(grep -E '^(target|working folder|description): ' "$out.txt") - <<EOF
target: $main_exe_win
working folder: $folder_win
description: $product Application
EOF
}
check "desktop shortcut: target, working folder, description" link_holds "$desktop_link"
check "user's Programs shortcut: target, working folder, description" \
  link_holds "$user_programs/$product.lnk"
check "all users' Programs shortcut: target, working folder, description" \
  link_holds "$common_programs/$product.lnk"

# --- The uninstall key -------------------------------------------------------
registry=$scratch/registry
wine_reg query "$key" >"$registry"
value_is() { # name type data
  grep -qxF "    $1    $2    $3" "$registry" ||
    { echo "    $1: $(grep -F "    $1    " "$registry" || echo missing)"; return 1; }
}
empty_value() { grep -qxE "    $1    REG_SZ *" "$registry"; }
web_domain=$(sed -n 's/^ORVANE_WEB_DOMAIN:STRING=//p' "$build/CMakeCache.txt")
publisher=${web_domain^}
uninstaller="\"$folder_win\\uninstall.exe\""
values_are_right() {
  local ok=0
  value_is DisplayIcon REG_SZ "$main_exe_win" || ok=1
  value_is Version REG_SZ 1.0.6.0 || ok=1
  value_is DisplayVersion REG_SZ 1.0.6.0 || ok=1
  value_is DisplayName REG_SZ "$product (01/09/2022)" || ok=1
  value_is EstimatedSize REG_DWORD 0x376c8 || ok=1
  empty_value HelpLink || { echo "    HelpLink not empty"; ok=1; }
  value_is InstallDate REG_SZ 20220109 || ok=1
  value_is InstallLocation REG_SZ "$folder_win" || ok=1
  value_is NoModify REG_DWORD 0x1 || ok=1
  value_is NoRepair REG_DWORD 0x1 || ok=1
  value_is Publisher REG_SZ "$publisher" || ok=1
  value_is QuietUninstallString REG_SZ "$uninstaller /SILENT" || ok=1
  value_is sEstimatedSize2 REG_DWORD 0x38262 || ok=1
  value_is UninstallString REG_SZ "$uninstaller" || ok=1
  empty_value URLInfoAbout || { echo "    URLInfoAbout not empty"; ok=1; }
  empty_value URLUpdateInfo || { echo "    URLUpdateInfo not empty"; ok=1; }
  value_is cfg_flag REG_DWORD 0x3 || ok=1 # desktop shortcut and plan chosen
  return $ok
}
check "uninstall key $key: every value" values_are_right
check "the uninstall key has 17 values" [ "$(grep -c '    REG_' "$registry")" = 17 ]
no_key() { ! wine_reg query "$1" >/dev/null; }
check "no uninstall key in the registry's other view" no_key "$other_view_key\\$product"

# --- The main executable's "/install" run ------------------------------------
params() { # token new-flag: the main executable's parameters for this runner
  local text="/install /add_plan /ID:$1"
  [ "$2" = 1 ] && text+=" /new "
  printf '%s --app-from official /time:%s ' "$text" "$seconds"
}
run_line_is() { # line-number token new-flag
  local line
  line=$(tr -d '\r' <"$runs" | sed -n "$1p")
  [ "$line" = "0	\"$main_exe_win\" $(params "$2" "$3")" ] || { echo "    line $1: $line"; return 1; }
}
check "the main executable ran once, with /install ... --app-from official ..." \
  bash -c '[ "$(wc -l <"$0")" = 1 ]' "$runs"
check "its parameters to the byte (exit code 0)" run_line_is 1 "$token" "$expect_new"

# --- A second installation over the first: no longer new ---------------------
second=$scratch/second
run_runner "$second" 300 "${install_args[@]}"
check "a second installation succeeds" grep -qx installed "$second.txt"
check "the second one is not new" diff <(step_lines "$second.txt") <(expected_calls 0)
token2=$(sed -n 's/^token: //p' "$second.txt")
check "a fresh token for the second installation" bash -c '[ -n "$0" ] && [ "$0" != "$1" ]' \
  "$token2" "$token"
check "the second run's parameters have no /new" run_line_is 2 "$token2" 0
check "the files are still the sample's" same_files
check "the shortcuts are made anew" link_holds "$user_programs/$product.lnk"

# --- Closing the product's processes -----------------------------------------
close=$scratch/close
run_runner "$close" 120 --close-three "$(win_path "$samples/product/$product.exe")" OrvaneWebGpu.exe
check "three copies of OrvaneWebGpu.exe were running" grep -qx 'running before: 3' "$close.txt"
check "two closing rounds over the product's process list stop two of three" \
  grep -qx 'running after two closing rounds: 1' "$close.txt"
check "the third is still found by name" grep -qx 'still found by name: yes' "$close.txt"

# --- Folders beyond the ANSI and OEM code pages -------------------------------
# A Downloads folder, a TEMP folder and a program folder whose names hold
# Cyrillic and CJK characters (neither in the prefix's ANSI code page 1252 nor
# in its OEM one): the package installs from there byte for byte, and the
# uninstall key names the real folder. "reg export" writes UTF-16, so the
# key's values are read back as they are stored, not through a code page.
export LC_ALL=C.UTF-8 # Wine takes the command line's bytes as UTF-8
unicode_name="Загрузки 下载"
unicode_downloads=$user_dir/Downloads/$unicode_name
unicode_temp="$user_dir/AppData/Local/Temp/Временные 临时"
unicode_folder="$drive_c/$program_files/Программы 程序/$product"
unicode_folder_win=$(win_path "$unicode_folder")
rm -rf "$unicode_downloads" "$unicode_temp" "$(dirname "$unicode_folder")"
mkdir -p "$unicode_downloads" "$unicode_folder" "$unicode_temp"
cp "$package" "$unicode_downloads/$product Setup.exe"
unicode=$scratch/unicode
run_runner "$unicode" 300 "$(win_path "$unicode_downloads/$product Setup.exe")" \
  --version 1.0.6.0 --release-date 01/09/2022 --seconds "$seconds" \
  --program-folder "$unicode_folder_win" --temp "$(win_path "$unicode_temp")"
if grep -qx installed "$unicode.txt"; then
  echo "ok: installed from $unicode_name into Программы 程序"
  check "the runner reports the program folder as named" \
    grep -qxF "program folder: $unicode_folder_win" "$unicode.txt"
  unicode_same_files() { folder=$unicode_folder same_files; }
  check "the sample's files unpacked byte for byte into Программы 程序" unicode_same_files
  check "uninstall.exe written beside them" cmp -s <(head -c "$uninstaller_size" "$package") \
    "$unicode_folder/uninstall.exe"
  temp_left() { [ -z "$(find "$unicode_temp" -mindepth 1 -print -quit)" ]; }
  check "nothing left in the TEMP folder Временные 临时" temp_left
  exported=$scratch/unicode.reg
  wine_reg export "$key" "$(win_path "$exported")" /y >/dev/null
  iconv -f UTF-16 -t UTF-8 "$exported" | tr -d '\r' >"$exported.txt"
  reg_text() { # name: the exported value's text, escapes undone
    sed -n "s/^\"$1\"=\"\(.*\)\"\$/\1/p" "$exported.txt" | sed 's/\\\\/\\/g; s/\\"/"/g'
  }
  unicode_paths_read_back() {
    local ok=0 name want got
    local uninstaller="\"$unicode_folder_win\\uninstall.exe\""
    while IFS='|' read -r name want; do
      got=$(reg_text "$name")
      [ "$got" = "$want" ] || { echo "    $name: '$got', expected '$want'"; ok=1; }
    done <<VALUES
InstallLocation|$unicode_folder_win
DisplayIcon|$unicode_folder_win\\$product.exe
UninstallString|$uninstaller
QuietUninstallString|$uninstaller /SILENT
VALUES
    return $ok
  }
  check "the uninstall key's paths read back equal (InstallLocation, DisplayIcon, both uninstall commands)" \
    unicode_paths_read_back
else
  fail "installing from $unicode_name into Программы 程序:"
  sed 's/^/    /' "$unicode.txt"
fi

[ "$failures" -eq 0 ]
