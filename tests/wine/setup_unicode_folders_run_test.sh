#!/usr/bin/env bash
# The user's Documents and Downloads in a folder named with Cyrillic and CJK
# letters (outside any ANSI code page): the prefix's shell folder "Personal"
# points into it, and the setup's Downloads is the folder beside Documents.
# The install button starts the run; the package is downloaded into
# "...\Профиль 用户\Downloads\Orvane\Orvane Downloader", byte for byte the
# package the mirrors serve, installed from there (the held file) and the
# product started; the log is written under the Unicode Documents; the end
# report says success. Before, the download target went through the ANSI
# code page and every download failed with error 14.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
run_start_mirrors || exit 1
title="Orvane Downloader Installer"

user=${USER:-$(id -un)}
profile_name="Профиль 用户"
user_dir=$(wine_user_dir)
profile=$user_dir/$profile_name
rm -rf "$profile"
mkdir -p "$profile/Documents" "$profile/Downloads"

# The shell folder is set through regedit (a UTF-16 file: the names do not
# pass through any code page) and set back when the test ends.
shell_folders() { # the Documents folder (Windows path)
  local reg=$RUN_DIR/unicode-folders.reg value=${1//\\/\\\\} key
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    for key in 'User Shell Folders' 'Shell Folders'; do
      printf '[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\%s]\r\n' "$key"
      printf '"Personal"="%s"\r\n\r\n' "$value"
    done
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  timeout 300 wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1 && timeout 120 wineserver -w
}
restore() { shell_folders "C:\\users\\$user\\Documents"; rm -rf "$profile"; }
trap 'restore; run_stop; wine_cleanup; rm -f "$(wine_documents)/KesDebugConfig.ini"' EXIT
check "Documents moved into \"$profile_name\"" shell_folders "C:\\users\\$user\\$profile_name\\Documents" || exit 1

RUN_LOG="$profile/Documents/Orvane/$RUN_PRODUCT/Log/install.log"
target="$profile/Downloads/Orvane/$RUN_PRODUCT/$RUN_PRODUCT(1.1.4.1).exe"

run_start_setup
window=$(wine_window_id "$title" 300) ||
  { echo "FAILED: the setup window did not open"; exit 1; }
check "the log is written under the Unicode Documents" run_wait_log "Read Setup Cfg Flag" 120 || exit 1
run_click_install || exit 1
check "the download finishes" run_wait_log "Begin install..." 240
check "the product is started" run_wait_log "Run Kes!!!" 240
check "the setup ends by itself" wine_wait 180

check "the package lies in the Unicode Downloads folder, the mirrors' bytes" cmp -s "$RUN_PACKAGE" "$target"
check "the product was installed" [ -s "$RUN_FOLDER/$RUN_PRODUCT.exe" ]
check "with its uninstaller" [ -s "$RUN_FOLDER/uninstall.exe" ]
success_report() { grep -lqE '"install_status" *: *"success"' "$RUN_STATS"/*/json_data 2>/dev/null; }
check "the end report says success" success_report
check "no download error was logged" bash -c '! tr -d "\r" <"$0" | grep -q "Download Failed"' "$RUN_LOG"

[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | tail -n 30 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
