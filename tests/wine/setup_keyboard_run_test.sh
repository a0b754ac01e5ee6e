#!/usr/bin/env bash
# The whole run with keys only (xdotool key, no mouse): the welcome page shows
# no focus mark until Tab is pressed; Tab moves from the install button to the
# custom switch (the mark around it), Space opens the custom options, Tab goes
# on through the agreement and its link to the folder box, where a typed
# folder replaces the proposed one; Tab on to the folder button (Space opens
# the folder dialog, Escape closes it), the desktop box (Space flips it) and
# "Run after installation" (Space unticks it);
# Tab round to the install button and Enter starts the run. On page 2 the
# focus is still on that button, now the start button: Enter starts the
# product and the setup ends. A shortcut is on the desktop exactly when
# the box was left ticked. Screenshots: build/screens/run-keys-*.png.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
run_start_mirrors || exit 1
screens=$root/build/screens
title="Orvane Downloader Installer"

typed_folder='C:\Orvane Keys\Orvane Downloader'
RUN_FOLDER="$WINEPREFIX/drive_c/Orvane Keys/Orvane Downloader"
RUN_STARTS="$RUN_FOLDER/$RUN_PRODUCT.exe.runs.txt"
rm -rf "$WINEPREFIX/drive_c/Orvane Keys"
desktop_links() { find "$WINEPREFIX/drive_c/users" -path '*Desktop*' -name "$RUN_PRODUCT.lnk" 2>/dev/null; }
desktop_links | while read -r link; do rm -f "$link"; done

height_of() { xdotool getwindowgeometry "$1" | awk '/Geometry/ { split($2, g, "x"); print g[2] }'; }
wait_height() { # window height seconds
  local i
  for i in $(seq 1 $(($3 * 4))); do [ "$(height_of "$1")" = "$2" ] && return 0; sleep 0.25; done
  return 1
}
# Keys go to the focused window (the XTEST device, as a keyboard types); the
# checks after them wait for what the keys change (`within`).
keys() { xdotool key --delay 150 "$@"; }
# Pixels of the focus mark's colour (the skin's accent, 25 140 229) in a
# rectangle of the window, read from a fresh screenshot kept as FILE.
mark_pixels() { # file x y width height
  local x y
  read -r x y < <(xdotool getwindowgeometry "$window" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
  wine_screenshot "$1" &&
    convert "$1" -crop "${4}x${5}+$((x + $2))+$((y + $3))" +repage \
      -fill black +opaque "rgb(25,140,229)" -fill white -opaque "rgb(25,140,229)" \
      -format "%[fx:round(mean*w*h)]" info:
}
# The mark's top line over the custom switch (474, 359)-(609, 385) and over
# the install button (centred, 354 to 394, at least 160 wide).
custom_mark() { mark_pixels "$RUN_DIR/shot.png" 472 357 139 1; }
install_mark() { mark_pixels "$RUN_DIR/shot.png" 150 352 322 1; }
marked() { [ "$("$1")" -ge 20 ]; }
unmarked() { [ "$("$1")" -eq 0 ]; }

: >"$RUN_DIR/wine.out"
WINE_OUTPUT=$RUN_DIR/wine.out wine_start "$RUN_EXE"
window=$(wine_window_id "$title" 300) && run_wait_log "Read Setup Cfg Flag" 120 ||
  { echo "FAILED: the setup window did not open"; exit 1; }
check "the window is painted" run_wait_painted "$window"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
sleep 1
wine_screenshot "$screens/run-keys-welcome.png"
check "no focus mark before a key (the page as without a keyboard)" \
  bash -c '[ "$1" -eq 0 ] && [ "$2" -eq 0 ]' _ "$(custom_mark)" "$(install_mark)"
keys Tab
check "Tab marks the custom switch" within 10 marked custom_mark
cp "$RUN_DIR/shot.png" "$screens/run-keys-custom-focus.png"
check "... and not the install button" unmarked install_mark
keys shift+Tab
check "Shift+Tab marks the install button again" within 10 marked install_mark
cp "$RUN_DIR/shot.png" "$screens/run-keys-install-focus.png"
keys Tab space
check "Space on the custom switch opens the options" wait_height "$window" 580 30 || exit 1
# Agreement, its link, then the folder box: the box's text is selected, so
# typing replaces it.
keys Tab Tab Tab
xdotool type --delay 60 "$typed_folder"
sleep 0.5
wine_screenshot "$screens/run-keys-folder.png"
# The folder button, the desktop box (Space flips it: ticked or not as the
# saved choices had it), "Run after installation" (ticked at first: Space
# unticks it). A ticked box is filled with the skin's violet at its centre
# (51, 405 + 79 + 8); an unticked one is white.
box_ticked() { local r; read -r r _ < <(wine_pixel "$window" 51 492); [ "$r" -lt 160 ]; }
desktop_before=$(box_ticked && echo ticked || echo unticked)
# The folder button: Space opens the system's folder dialog, Escape closes
# it (a cancel, logged), and the keyboard goes on from the button.
keys Tab space
dialog_open() { wine_find_window "Browse for Folder" >/dev/null; }
check "Space on the folder button opens the folder dialog" dialog_open
check "... which the setup opened on the typed folder" run_wait_log "OnBtnBrower() path = $typed_folder" 10
xdotool key Escape
check "Escape closes it (a cancel)" wine_wait_window_gone "Browse for Folder"
check "... logged as one" run_wait_log "OnBtnBrower()NULL == idl" 10
sleep 0.5
keys Tab space
box_flipped() { [ "$(box_ticked && echo ticked || echo unticked)" != "$desktop_before" ]; }
within 10 box_flipped
desktop_after=$(box_ticked && echo ticked || echo unticked)
check "Space flips the desktop box ($desktop_before, now $desktop_after)" [ "$desktop_before" != "$desktop_after" ]
keys Tab space
wine_screenshot "$screens/run-keys-options.png"
# Join, its link, minimize, close, install: Enter starts the run.
keys Tab Tab Tab Tab Tab
check "Tab comes round to the install button" within 10 marked install_mark
cp "$RUN_DIR/shot.png" "$screens/run-keys-install-again.png"
keys Return
check "Enter starts the run" run_wait_log "OnBtnInstall(OnInstall)" 30 || exit 1
check "the typed folder is taken ($typed_folder)" run_wait_log "Install Path Info : $typed_folder ." 30
check "the installation ends on page 2" run_wait_log "Finish(AfterInstall)" 240 || exit 1
check "the product landed in the typed folder" \
  cmp -s "$RUN_BUILD/samples/product/$RUN_PRODUCT.exe" "$RUN_FOLDER/$RUN_PRODUCT.exe"
check "the /install run of the product is recorded" run_wait_file "$RUN_STARTS" 30
shortcut_as_box() { if [ "$desktop_after" = ticked ]; then [ -n "$(desktop_links)" ]; else [ -z "$(desktop_links)" ]; fi; }
check "a desktop shortcut exactly when the box was left ticked" shortcut_as_box
not_started() { ! run_log_has "Run Kes!!!"; }
check "the product is not started (its box was unticked)" not_started
sleep 1
wine_screenshot "$screens/run-keys-page2.png"
keys Return
check "Enter on page 2 starts the product" run_wait_log "Run Kes!!!" 60
started_by_button() { # the product records its start a moment after the setup's line
  local i
  for i in $(seq 1 60); do
    tr -d '\r' <"$RUN_STARTS" | tail -n 1 | cut -f2- | grep -qx -- " --installmode" && return 0
    sleep 0.5
  done
  return 1
}
check "... with \" --installmode\" (the start button's command line)" started_by_button
check "and the setup ends" wine_wait 120

[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | tail -n 30 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
