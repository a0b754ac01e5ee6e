#!/usr/bin/env bash
# The custom options, start-after unticked, and a setup file name carrying
# options: the setup saved as "OrvaneDownloaderSetup_promo_2024_partner.exe"
# (option words before the number, source words after it), the custom
# options opened, a folder typed into the folder box and "run after
# installation" unticked, then the install button. The product lands in the
# typed folder; page 2 stays and the product is not started; its button
# starts the product with " --installmode --option promo --installsource
# partner", and the reports carry the option, the source and the changed
# folder.
# The exe ctest passes is the product build; the run uses the same sources
# built with the loopback descriptor (scripts/lib/setup_run.sh).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
run_start_mirrors || exit 1
screens=$root/build/screens
title="Orvane Downloader Installer"
named=$RUN_DIR/OrvaneDownloaderSetup_promo_2024_partner.exe
cp "$RUN_EXE" "$named"

height_of() { xdotool getwindowgeometry "$1" | awk '/Geometry/ { split($2, g, "x"); print g[2] }'; }
wait_height() { # window height seconds
  local i
  for i in $(seq 1 $(($3 * 4))); do [ "$(height_of "$1")" = "$2" ] && return 0; sleep 0.25; done
  return 1
}

: >"$RUN_DIR/wine.out"
WINE_OUTPUT=$RUN_DIR/wine.out wine_start "$named"
window=$(wine_window_id "$title" 300) && run_wait_log "Read Setup Cfg Flag" 120 ||
  { echo "FAILED: the setup window did not open"; exit 1; }
# Clicks count once the window has faded in.
check "the window is painted" run_wait_painted "$window"
# "Custom" at the bottom right; the options open below the 405-pixel design.
wine_click "$window" 540 372
check "the custom options open" wait_height "$window" 580 30 || exit 1
# The folder box at (44, 405 + 43), 505 x 26: its text replaced by typing
# (real key presses to the focused box).
typed_folder='C:\Orvane Typed\Orvane Downloader'
RUN_FOLDER="$WINEPREFIX/drive_c/Orvane Typed/$RUN_PRODUCT"
RUN_STARTS="$RUN_FOLDER/$RUN_PRODUCT.exe.runs.txt"
rm -rf "$WINEPREFIX/drive_c/Orvane Typed"
wine_click "$window" 300 461
xdotool key End shift+Home BackSpace
xdotool type --delay 60 "$typed_folder"
# "Run after installation": the box at (44, 405 + 109), 14 pixels square.
wine_click "$window" 51 524
wine_click "$window" 311 379
check "the install button starts the run" run_wait_log "OnBtnInstall(OnInstall)" 30 || exit 1
check "the typed folder is taken ($typed_folder)" run_wait_log "Install Path Info : $typed_folder ." 30
check "the download finishes and the installation begins" run_wait_log "Begin install..." 240
check "the installation ends on page 2" run_wait_log "Finish(AfterInstall)" 240 || exit 1
finished=$(date +%s)
check "the product landed in the typed folder" \
  cmp -s "$RUN_BUILD/samples/product/$RUN_PRODUCT.exe" "$RUN_FOLDER/$RUN_PRODUCT.exe"
check "the /install run of the product is recorded" run_wait_file "$RUN_STARTS" 30
wine_screenshot "$screens/run-page2-start-button.png"
# A start after the installation follows "Finish(AfterInstall)" at once;
# checked after the screenshot, there has been time for one.
not_started() { ! grep -q -- --installmode "$RUN_STARTS" && ! run_log_has "Run Kes!!!"; }
check "the product is not started" not_started
check "page 2 stays" kill -0 "$WINE_PID"
# The start button takes the install button's place, centred at the bottom
# of the design (the window keeps its height).
wine_click "$window" 311 374
check "its button starts the product" run_wait_log "Run Kes!!!" 60
check "and the setup ends" wine_wait 120
started_with() { # the last recorded command line
  local line
  line=$(tr -d '\r' <"$RUN_STARTS" | tail -n 1 | cut -f2-)
  [ "$line" = " --installmode --option promo --installsource partner" ] ||
    { echo "    recorded: $(cat "$RUN_STARTS")"; return 1; }
}
check "with \" --installmode --option promo --installsource partner\"" started_with
install_params() { sed -n 1p "$RUN_STARTS" | grep -F ' /option:promo /source:partner' >/dev/null; }
check "the product's /install run got /option:promo /source:partner" install_params
end_report=""
for report in $(run_reports); do
  grep -qE '"install_status" *: *"success"' "$report/json_data" 2>/dev/null && end_report=$report
done
check "an end report with install_status success" [ -n "$end_report" ]
field_is() { grep -qE "\"$1\" *: *\"$2\"" "$end_report/json_data" 2>/dev/null; }
options_reported() { field_is option promo && field_is source partner; }
check "the end report: option promo, source partner" options_reported
flags_reported() {
  field_is auto_install false && field_is run_app true && field_is auto_run_app false &&
    field_is change_install_path true
}
check "the end report: auto_install \"false\", run_app \"true\", auto_run_app \"false\", change_install_path \"true\"" \
  flags_reported

echo "timing: page 2 after $((finished - $(stat -c %Y "$named"))) s from the copy, ended $(($(date +%s) - finished)) s after page 2"
[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | tail -n 30 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
