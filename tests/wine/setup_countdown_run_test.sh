#!/usr/bin/env bash
# Doing nothing: the setup, started with its descriptor of five loopback
# mirrors (scripts/lib/setup_run.sh), counts down and starts the installation
# by itself about 31 seconds after its window opened; the sample product is
# downloaded and installed (files, uninstall entry, shortcuts) and started
# with " --installmode --runapp"; the thank-you address, with its tracking
# parameters, was opened through the shell (the prefix's browser is a
# recorder); the end report recorded by the statistics stand-in says
# success, auto_install "true" and names the mirrors used; both reports carry
# the release's version without its dots ("1141"). Then the setup has ended
# by itself, and its install log has no progress lines ("pos:"), which belong
# to the information view alone.
# The exe ctest passes is the product build; the run uses the same sources
# built with the loopback descriptor (build/win32-loopback).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
run_start_mirrors || exit 1
screens=$root/build/screens

begin=$(date +%s)
run_start_setup
if ! run_wait_log "Read Setup Cfg Flag" 300; then
  echo "FAILED: the setup window did not open"; exit 1
fi
opened=$(date +%s)
check "the installation starts by itself" run_wait_log "OnBtnInstall(OnInstall)" 120 || exit 1
counted=$(($(date +%s) - opened))
# Ticks come no faster than once a second: never before the 31st one.
check "not before the countdown ran out (${counted} s after the window opened)" \
  [ "$counted" -ge 29 ]
check "the download finishes" run_wait_log "Begin install..." 240
check "the product is started" run_wait_log "Run Kes!!!" 240 &&
  wine_screenshot "$screens/run-page2-finished.png"
check "the setup ends by itself" wine_wait 180
ended=$(($(date +%s) - begin))

# --- The product ---------------------------------------------------------------
same_files() {
  local file ok=0
  while IFS= read -r -d '' file; do
    cmp -s "$RUN_BUILD/samples/product/$file" "$RUN_FOLDER/$file" || { echo "    differs or missing: $file"; ok=1; }
  done < <(cd "$RUN_BUILD/samples/product" && find . -type f -printf '%P\0')
  [ "$(stat -c %s "$RUN_FOLDER/data/sample-data.bin" 2>/dev/null)" = $((RUN_DATA_MIB * 1048576)) ] ||
    { echo "    data/sample-data.bin missing or short"; ok=1; }
  return $ok
}
check "the sample's files are in the program folder" same_files
check "uninstall.exe beside them" [ -s "$RUN_FOLDER/uninstall.exe" ]
registry=$(wine_reg_query "$RUN_UNINSTALL_KEY")
check "the uninstall entry names the program folder" \
  grep -qF "InstallLocation    REG_SZ    C:\\Program Files (x86)\\Orvane\\$RUN_PRODUCT" <<<"$registry"
check "the uninstall entry's display name" \
  grep -qF "DisplayName    REG_SZ    $RUN_PRODUCT (01/09/2022)" <<<"$registry"
user_dir=$(wine_user_dir)
check "Programs shortcut" \
  [ -s "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$RUN_PRODUCT/$RUN_PRODUCT.lnk" ]
run_wait_file "$RUN_STARTS" 30
# The installation runs the product once with "/install"; the setup then
# starts it for the user through the desktop shell's token
# (CreateProcessWithTokenW with the arguments alone as the command line, so
# the program's path is not part of it: a start through ShellExecute would
# put it first). Wine's explorer keeps a "Shell_TrayWnd" window without a
# virtual desktop, so the shell's process is found.
started_with() { # the last recorded command line
  local line
  line=$(tr -d '\r' <"$RUN_STARTS" 2>/dev/null | tail -n 1 | cut -f2-)
  [ "$(grep -c -- --runapp "$RUN_STARTS" 2>/dev/null)" = 1 ] &&
    [ "$line" = " --installmode --runapp" ] ||
    { echo "    recorded: $(cat "$RUN_STARTS" 2>/dev/null)"; return 1; }
}
check "the product was started once as the shell's user, with \" --installmode --runapp\"" started_with

# --- The thank-you page -------------------------------------------------------
logged=$(tr -d '\r' <"$RUN_LOG" | sed -n 's/.*thankyou url: //p' | head -1)
check "the thank-you address was opened once, as logged ($logged)" \
  diff <(printf '%s\n' "$logged") "$RUN_BROWSED"
tracked() {
  local param
  for param in c_dt=popup c_wh=install 'c_ad=[a-z_]+_thankyou' 'c_ver=[0-9]+' 'client_m=[^&]+'; do
    grep -qE "[?&]$param(&|\$)" "$RUN_BROWSED" || { echo "    no $param"; return 1; }
  done
}
check "it carries its tracking parameters (client_m, c_dt=popup, c_ad=..._thankyou, c_ver)" tracked

# --- The end report --------------------------------------------------------------
end_report=""
for report in $(run_reports); do
  grep -qE '"install_status" *: *"success"' "$report/json_data" 2>/dev/null && end_report=$report
done
check "an end report with install_status success was recorded" [ -n "$end_report" ]
field_is() { grep -qE "\"$1\" *: *\"$2\"" "$end_report/json_data" 2>/dev/null; }
check "the end report: auto_install \"true\"" field_is auto_install true
names_mirrors() { grep -qE "\"used_url_info_str\" *: *\"[^\"]*${RUN_NET//./\\.}\.[1-5]" "$end_report/json_data"; }
check "the end report names the mirrors used" names_mirrors
# The desktop box starts unticked; the shortcut follows the reported choice.
desktop_follows_choice() {
  if field_is create_desktop true; then [ -s "$user_dir/Desktop/$RUN_PRODUCT.lnk" ]
  else [ ! -e "$user_dir/Desktop/$RUN_PRODUCT.lnk" ]; fi
}
check "the desktop shortcut follows the reported create_desktop" desktop_follows_choice
check "the end report's app and install objects: version \"1141\"" \
  run_versions_are "$end_report" 1141 2
start_report=$(run_report_of start)
check "the start report's app object: version \"1141\"" run_versions_are "$start_report" 1141 1
check "the install log has no progress lines" bash -c '! tr -d "\r" <"$0" | grep -q "pos:"' "$RUN_LOG"

echo "timing: window open after $((opened - begin)) s, countdown ${counted} s, whole run ${ended} s"
if [ "$failures" -ne 0 ]; then
  tr -d '\r' <"$RUN_LOG" | tail -n 30 | sed 's/^/  | /'
  [ -n "$end_report" ] && sed 's/^/  report: /' "$end_report/json_data"
fi
[ "$failures" -eq 0 ]
