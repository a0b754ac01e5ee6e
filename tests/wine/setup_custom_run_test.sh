#!/usr/bin/env bash
# The custom options, the folder dialog, start-after unticked, and a setup
# file name carrying options: the setup saved as
# "OrvaneDownloaderSetup_promo_2024_partner.exe" (option words before the
# number, source words after it), the custom options opened and a folder
# typed into the folder box. The folder button opens the system's folder
# dialog (title text 17, read by OCR) on the typed folder: the setup reads
# the box, creates the folder, and the tree shows it selected (the
# highlighted item read by OCR). While the dialog is open the setup window
# takes no clicks; Cancel leaves the folder as typed; OK at once gives the
# typed folder back. Opened again, the dialog picks another folder (typing
# its name selects it in the tree, then OK): the box gets that folder with
# the product's subfolder. "Run after installation" unticked, then the
# install button: the product lands in the browsed folder; page 2 stays and
# the product is not started; its button starts the product with
# " --installmode --option promo --installsource partner", and the reports
# carry the option, the source and the changed folder. Screenshots:
# build/screens/run-browse-dialog.png, run-browse-picked.png.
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

# The folder to browse to exists; the typed one does not yet.
typed_folder='C:\Orvane Typed\Orvane Downloader'
browsed_folder='C:\Orvane Browsed\Orvane Downloader'
RUN_FOLDER="$WINEPREFIX/drive_c/Orvane Browsed/$RUN_PRODUCT"
RUN_STARTS="$RUN_FOLDER/$RUN_PRODUCT.exe.runs.txt"
rm -rf "$WINEPREFIX/drive_c/Orvane Typed" "$WINEPREFIX/drive_c/Orvane Browsed"
mkdir -p "$WINEPREFIX/drive_c/Orvane Browsed"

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
wine_click "$window" 300 461
xdotool key End shift+Home BackSpace
xdotool type --delay 60 "$typed_folder"

# The folder button right of the box, (549, 405 + 43) to (578, 405 + 69).
dialog=""
open_dialog() {
  wine_click "$window" 563 461
  dialog=$(wine_find_window "Browse for Folder")
}
# Its buttons, from its bottom right corner (Wine's 324 x 293 dialog).
dialog_click() { # x-from-right
  local w h
  read -r w h < <(xdotool getwindowgeometry "$dialog" | awk '/Geometry/ { split($2, g, "x"); print g[1], g[2] }')
  xdotool mousemove --window "$dialog" $((w - $1)) $((h - 19)) click 1
}
dialog_gone() { wine_wait_window_gone "Browse for Folder"; }
# The setup logs the box's folder each time the button is pressed.
browsed_from() { # count folder: pressed COUNT times with exactly FOLDER in the box
  local n
  n=$(tr -d '\r' <"$RUN_LOG" | FOLDER=$2 awk -v mark="OnBtnBrower() path = " '
    (at = index($0, mark)) && substr($0, at + length(mark)) == ENVIRON["FOLDER"]' | grep -c .)
  [ "$n" -ge "$1" ]
}
wait_browsed_from() { local i; for i in $(seq 1 40); do browsed_from "$@" && return 0; sleep 0.25; done; return 1; }
# Waits (10 s at most) until OCR reads TEXT in a rectangle of the dialog;
# the screenshot read is kept as FILE.
dialog_reads() { # x y width height file text
  local i shown="" said
  for i in $(seq 1 20); do
    wine_screenshot "$5" || return 1
    shown=$(wine_ocr "$5" "$dialog" "$1" "$2" "$3" "$4")
    said=$(run_text_read "$shown" "$6") && { echo "$said"; return 0; }
    sleep 0.5
  done
  echo "    OCR: $shown"
  return 1
}
# The tree's selected item, white on the highlight colour (#3096FA here):
# found by that colour in the tree (9, 58) to (315, 214) of the dialog,
# negated and read by OCR.
selected_item() {
  local x y box crop
  read -r x y < <(xdotool getwindowgeometry "$dialog" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
  crop=$RUN_DIR/tree.png
  wine_screenshot "$RUN_DIR/screen.png" &&
    convert "$RUN_DIR/screen.png" -crop "306x156+$((x + 9))+$((y + 58))" +repage "$crop" || return 1
  box=$(convert "$crop" -fuzz 4% -fill white +opaque "#3096FA" -format "%@" info:)
  convert "$crop" -crop "$box" +repage -colorspace Gray -negate -filter Lanczos -resize 400% "$RUN_DIR/item.png" &&
    tesseract "$RUN_DIR/item.png" - --psm 7 2>/dev/null | tr '\n' ' '
}
selected_is() { # text
  local i shown=""
  for i in $(seq 1 20); do
    shown=$(selected_item)
    run_text_read "$shown" "$1" && return 0
    sleep 0.5
  done
  echo "    OCR: $shown"
  return 1
}
check "the folder button opens the folder dialog" open_dialog || exit 1
# Its title line (text 17) once painted.
check "... titled with text 17" dialog_reads 0 5 324 30 "$screens/run-browse-dialog.png" "$(run_table_text enu 17)"
check "... on the typed folder read from the box" wait_browsed_from 1 "$typed_folder"
check "... which it created so the dialog can select it" [ -d "$WINEPREFIX/drive_c/Orvane Typed/$RUN_PRODUCT" ]
check "... and shows selected in its tree" selected_is "$RUN_PRODUCT"
# Owned by the setup window, the dialog disables it: a click on the install
# button does nothing. The thread handles its input in order, so once the
# dialog's Cancel is logged an earlier click would have been too.
wine_click "$window" 311 379
dialog_click 47
check "Cancel closes the dialog" dialog_gone
check "... as a cancel (logged)" run_wait_log "OnBtnBrower()NULL == idl" 10
check "the install button did nothing under the dialog" bash -c '! tr -d "\r" <"$0" | grep -q "OnBtnInstall"' "$RUN_LOG"
check "the folder button opens the dialog again" open_dialog || exit 1
check "... and the box still holds the typed folder" wait_browsed_from 2 "$typed_folder"
# The dialog opens with the box's folder selected: OK at once gives it back
# (a dialog opened at the top of its tree would give the desktop or "/"),
# which the folder button then logs again.
cancels() { tr -d '\r' <"$RUN_LOG" | grep -cF "OnBtnBrower()NULL == idl"; }
dialog_click 130
check "OK at once closes the dialog" dialog_gone
check "the folder button opens the dialog a third time" open_dialog || exit 1
check "... and OK had kept the typed folder: the dialog opened at it" wait_browsed_from 3 "$typed_folder"
check "... (OK, not a cancel)" [ "$(cancels)" = 1 ]
# The tree has the focus: typing a folder's name selects it.
xdotool type --delay 80 "Orvane Browsed"
check "typing its name selects the other folder in the tree" selected_is "Orvane Browsed"
wine_screenshot "$screens/run-browse-picked.png"
dialog_click 130
check "OK closes the dialog" dialog_gone
# "Run after installation": the box at (44, 405 + 109), 14 pixels square.
wine_click "$window" 51 524
wine_click "$window" 311 379
check "the install button starts the run" run_wait_log "OnBtnInstall(OnInstall)" 30 || exit 1
check "the browsed folder is taken, with the product's subfolder ($browsed_folder)" \
  run_wait_log "Install Path Info : $browsed_folder ." 30
check "the download finishes and the installation begins" run_wait_log "Begin install..." 240
check "the installation ends on page 2" run_wait_log "Finish(AfterInstall)" 240 || exit 1
finished=$(date +%s)
check "the product landed in the browsed folder" \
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
