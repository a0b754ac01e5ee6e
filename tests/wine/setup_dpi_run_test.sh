#!/usr/bin/env bash
# The setup window at 96, 144 and 192 dpi (the prefix's LogPixels, as a user
# sets the scale under Wine), each scale in a language of another script:
# 96 dpi English, 144 Russian, 192 Japanese (the test-language switch). At
# each scale the window is its 622 x 405 design times the factor, and 175
# design pixels taller with the custom options; the title at the top left
# stands on the page's own background (no white block around it); in the
# English run the pages' texts read whole by OCR (the install button, the
# countdown line, the custom switch; the OCR reads Latin only). The download,
# installation and finished pages follow a whole run with the loopback
# mirrors ("start after installation" unticked, so the finished page stays
# until its button is pressed), and the failure page a run of the product
# build (no mirrors). Clicks go to design points scaled.
# Wine has one DPI for every monitor and never sends WM_DPICHANGED; the
# walker (orvane_accessibility_walk.exe) sends it as a move to a 144 dpi
# monitor would: at 96 dpi with the options open the window takes the
# suggested 1.5 times size and is laid out and painted at that scale, then
# back at 96, where it is pixel for pixel as before the move. At 144 dpi
# the install button's accessible place is where it is painted, and the
# keyboard's focus mark surrounds it; at 192 dpi the close question is a
# skinned box of the scaled size in Japanese.
# Screenshots of every page at every scale: build/screens/dpi<DPI>-<page>.png.
# The prefix's DPI is set back to 96 at the end (and by the next scenario's
# wine_prepare when this one was killed).
set -uo pipefail
product_exe=$(readlink -f "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The window at 192 dpi with its options is 1244 x 1160 pixels.
export ORVANE_XVFB_SCREEN=2560x1600x24
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
run_quiet cmake --build "$RUN_BUILD" --target orvane_accessibility_walk ||
  { echo "FAILED: the walker could not be built"; exit 1; }
walker=$RUN_BUILD/orvane_accessibility_walk.exe
run_start_mirrors || exit 1
screens=$root/build/screens
title="Orvane Downloader Installer"
log=$RUN_LOG
source "$root/tests/wine/setup_page_probe.sh"
# After the probe, whose own EXIT trap this one takes over.
trap 'wine_set_dpi 96; run_stop; wine_cleanup; rm -rf "$probe_dir"; rm -f "$(wine_documents)/KesDebugConfig.ini"' EXIT
# Ended by a signal (a time-out) the prefix still gets its DPI back.
trap 'exit 143' TERM INT

# A design length at the current DPI, rounded as the window rounds it.
px() { echo $((($1 * dpi + 48) / 96)); }
size_is() { # window width height
  [ "$(xdotool getwindowgeometry "$1" | awk '/Geometry/ { print $2 }')" = "$2x$3" ]
}
# The text OCR reads in a design rectangle of the last screenshot contains
# every word of TEXT in order.
reads() { # window x y width height text
  local seen
  seen=$(wine_ocr "$shot" "$1" "$(px "$2")" "$(px "$3")" "$(px "$4")" "$(px "$5")")
  grep -qF -- "$6" <<<"$seen" || { echo "    read: $seen"; return 1; }
}
# Right of the title's words, inside the picture, the page shows as it
# does beyond the picture on the same row (the backgrounds' gradients are
# vertical).
title_on_page() { # window
  local p
  p=$(pixels "$1" 160 30 300 30) || return 1
  set -- $p
  [ "$1" = "$2" ] || { echo "    title picture $1, page $2"; return 1; }
}
shot_as() { cp "$shot" "$screens/dpi$dpi-$1.png"; }
english() { [ "$language" = 1033 ]; }

# The walker's rows (CHILD ROLE STATE NAME VALUE LEFT TOP WIDTH HEIGHT).
tree=$RUN_DIR/tree.txt
walk() { rm -f "$tree"; wine "$walker" "$title" "$(winepath -w "$tree" 2>/dev/null)" >/dev/null 2>&1; [ -s "$tree" ]; }
# WM_DPICHANGED as a move to a monitor of DPI sends it, with the window's
# design size at that DPI suggested.
dpi_changed() { # dpi design-width design-height
  wine "$walker" --dpi-changed "$title" "$1" $((($2 * $1 + 48) / 96)) $((($3 * $1 + 48) / 96)) >/dev/null 2>&1
}
# The install button's accessible place as "left top width height" in screen
# pixels: the push button whose place holds the design point (311, 374).
install_place() {
  local x y
  read -r x y < <(window_origin "$window")
  x=$((x + $(px 311))) y=$((y + $(px 374)))
  tr -d '\r' <"$tree" | awk -F'\t' -v x="$x" -v y="$y" \
    '$2 == 43 && $6 <= x && x < $6 + $8 && $7 <= y && y < $7 + $9 { print $6, $7, $8, $9; exit }'
}
# The button on its middle row of the last screenshot: the first and last
# pixel of its warm fill or text (red well above blue, where the band is
# bluish white) within eight design pixels of its accessible place, in
# screen pixels.
orange_span() { # left top width height (the accessible place)
  local from=$(($1 - $(px 8)))
  convert "$shot" -crop "$(($3 + 2 * $(px 8)))x1+$from+$(($2 + $4 / 2))" +repage txt:- |
    awk -F'[,:() ]+' -v from="$from" 'NR > 1 && $3 >= 200 && $3 - $5 >= 40 {
      if (first == "") first = $1; last = $1 } END { if (first != "") print from + first, from + last }'
}
# The accessible place is where the button is painted (one pixel of the
# edges' smoothing allowed).
place_is_painted() {
  local place span l t w h a b
  place=$(install_place) && [ -n "$place" ] || { echo "    no push button at the install point"; return 1; }
  read -r l t w h <<<"$place"
  wine_screenshot "$shot" && span=$(orange_span $l $t $w $h) && [ -n "$span" ] || return 1
  read -r a b <<<"$span"
  echo "    accessible $l..$((l + w - 1)) x $t..$((t + h - 1)), painted $a..$b"
  [ $((a - l)) -ge -1 ] && [ $((a - l)) -le 1 ] && [ $((b - l - w + 1)) -ge -1 ] && [ $((b - l - w + 1)) -le 1 ]
}
# Pixels of the focus mark's colour (the skin's accent) in a screen
# rectangle of the last screenshot.
mark_in() { # x y width height
  convert "$shot" -crop "${3}x${4}+$1+$2" +repage \
    -fill black +opaque "rgb(25,140,229)" -fill white -opaque "rgb(25,140,229)" \
    -format "%[fx:round(mean*w*h)]" info:
}
# The mark runs two design pixels outside the button's accessible place
# (above and below it, dashed), and nothing of it inside.
mark_around_install() {
  local l t w h above below inside
  read -r l t w h <<<"$(install_place)"
  [ -n "$h" ] && wine_screenshot "$shot" || return 1
  above=$(mark_in $l $((t - $(px 3))) "$w" "$(px 3)")
  below=$(mark_in $l $((t + h)) "$w" "$(px 3)")
  inside=$(mark_in $((l + $(px 2))) $((t + $(px 2))) $((w - $(px 4))) $((h - $(px 4))))
  echo "    mark pixels above $above, below $below, inside $inside"
  [ "$above" -ge $((w / 3)) ] && [ "$below" -ge $((w / 3)) ] && [ "$inside" -eq 0 ]
}
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
# The visible window other than the setup's own with a title: the skinned box.
box_window() {
  local id
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    [ "$id" = "$window" ] && continue
    [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] && { echo "$id"; return 0; }
  done
  return 1
}

# The box's face at design point (20, 100) is light once it is painted (the
# screen behind it is black).
box_painted() { # box
  local x y
  read -r x y < <(window_origin "$1")
  wine_screenshot "$shot" &&
    light "$(convert "$shot" -format "%[fx:int(255*p{$((x + $(px 20))),$((y + $(px 100)))}.r)],%[fx:int(255*p{$((x + $(px 20))),$((y + $(px 100)))}.g)],%[fx:int(255*p{$((x + $(px 20))),$((y + $(px 100)))}.b)]" info:)"
}

for entry in "96 1033" "144 1049" "192 1041"; do
  read -r dpi language <<<"$entry"
  echo "--- $dpi dpi, language $language"
  wine_set_dpi "$dpi"
  probe_dpi=$dpi
  run_forget_install
  run_language "$language"
  run_start_setup
  window=$(wine_window_id "$title" 300) && run_wait_log "Read Setup Cfg Flag" 120 ||
    { echo "FAILED: the setup window did not open at $dpi dpi"; failures=$((failures + 1)); continue; }
  check "$dpi dpi: the window is $(px 622) x $(px 405)" size_is "$window" "$(px 622)" "$(px 405)"
  check "$dpi dpi: the welcome page is painted" screenshot_of_page "$window" welcome 60 "$screens/dpi$dpi-welcome.png"
  check "$dpi dpi: the title stands on the welcome page's background" title_on_page "$window"
  if english; then
    check "$dpi dpi: the install button's text reads whole" reads "$window" 150 355 320 40 "Click to Install"
    check "$dpi dpi: the countdown line reads whole" \
      reads "$window" 3 311 616 37 "Installation will start automatically in"
    check "$dpi dpi: the custom switch reads whole" reads "$window" 474 356 135 32 "Custom"
  fi
  if [ "$dpi" = 144 ]; then
    check "$dpi dpi: the walker reads the window" walk
    check "$dpi dpi: the install button's accessible place is where it is painted" place_is_painted
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
    xdotool key --delay 150 Tab shift+Tab
    check "$dpi dpi: Tab, Shift+Tab: the focus mark surrounds the install button" \
      wait_until 5 mark_around_install
    cp "$shot" "$screens/dpi$dpi-install-focus.png"
  fi
  wine_click "$window" "$(px 540)" "$(px 372)"
  check "$dpi dpi: the custom options make the window $(px 622) x $(px 580)" \
    wait_until 30 size_is "$window" "$(px 622)" "$(px 580)"
  check "$dpi dpi: the options show the agreement ticked" wait_until 30 agreement_ticked "$window"
  check "$dpi dpi: the folder box is painted with the options" folder_box_painted "$window" && shot_as custom
  if [ "$dpi" = 96 ]; then
    # As if moved to a 144 dpi monitor, and back.
    dpi=144 probe_dpi=144
    check "WM_DPICHANGED 144 is sent" dpi_changed 144 622 580
    check "WM_DPICHANGED 144: the window takes the suggested $(px 622) x $(px 580)" \
      wait_until 10 size_is "$window" "$(px 622)" "$(px 580)"
    check "WM_DPICHANGED 144: the options are laid out at the new scale" wait_until 10 agreement_ticked "$window"
    check "WM_DPICHANGED 144: the folder box is painted at the new scale" folder_box_painted "$window"
    check "WM_DPICHANGED 144: the title stands on the page's background" title_on_page "$window"
    check "WM_DPICHANGED 144: the install button's text reads whole" reads "$window" 150 355 320 40 "Click to Install"
    cp "$shot" "$screens/dpi96-moved-to-144.png"
    dpi=96 probe_dpi=96
    check "WM_DPICHANGED 96 is sent" dpi_changed 96 622 580
    check "WM_DPICHANGED 96: the window is $(px 622) x $(px 580) again" \
      wait_until 10 size_is "$window" "$(px 622)" "$(px 580)"
    check "WM_DPICHANGED 96: the options are laid out at 96 dpi" wait_until 10 agreement_ticked "$window"
    check "WM_DPICHANGED 96: the install button's text reads whole" reads "$window" 150 355 320 40 "Click to Install"
    cp "$shot" "$screens/dpi96-moved-back.png"
    check "WM_DPICHANGED 96: the window is pixel for pixel as before the move" \
      same_picture "$screens/dpi96-custom.png" "$screens/dpi96-moved-back.png"
  fi
  if [ "$dpi" = 192 ]; then
    # The close question: a skinned box at the window's scale.
    wine_click "$window" "$(px 610)" "$(px 10)"
    box=$(wait_until 20 box_window >/dev/null && box_window)
    check "$dpi dpi: the close question is a box of $(px 480) x $(px 225)" \
      wait_until 10 size_is "$box" "$(px 480)" "$(px 225)"
    check "$dpi dpi: the question box is painted" wait_until 10 box_painted "$box" && shot_as question
    xdotool windowactivate --sync "$box" >/dev/null 2>&1 || xdotool windowfocus --sync "$box"
    xdotool key Escape
    check "$dpi dpi: Escape closes the question and the setup goes on" \
      wait_until 10 bash -c '! xdotool getwindowname "$0" >/dev/null 2>&1' "$box"
  fi
  # "Start after installation": the box at (44, 405 + 109).
  wine_click "$window" "$(px 51)" "$(px 524)"
  wine_click "$window" "$(px 311)" "$(px 374)"
  check "$dpi dpi: the install button starts the run" run_wait_log "OnBtnInstall(OnInstall)" 30
  check "$dpi dpi: the download page is painted" \
    screenshot_of_page "$window" download 30 "$screens/dpi$dpi-download.png"
  # The window thread shows the installation page on its next repaint.
  check "$dpi dpi: the installation begins" run_wait_log "Begin install..." 240 &&
    sleep 2 && wine_screenshot "$shot" && shot_as install
  check "$dpi dpi: the installation ends on the finished page" \
    run_wait_log "Finish(AfterInstall)" 240 && sleep 2 && wine_screenshot "$shot" && shot_as finished
  check "$dpi dpi: the title stands on the finished page's background" title_on_page "$window"
  english && check "$dpi dpi: the start button's text reads whole" reads "$window" 40 355 542 40 "Start Orvane Downloader"
  wine_click "$window" "$(px 311)" "$(px 374)"
  check "$dpi dpi: its button starts the product" run_wait_log "Run Kes!!!" 60
  check "$dpi dpi: and the setup ends" wine_wait 120

  # The product build has no mirrors: its countdown starts a download that
  # fails.
  rm -rf "$(wine_documents)/Orvane"
  wine_start "$product_exe"
  window=$(wine_window_id "$title" 300) && run_wait_painted "$window" ||
    { echo "FAILED: the product build's window did not open at $dpi dpi"; failures=$((failures + 1)); continue; }
  wine_click "$window" "$(px 311)" "$(px 374)"
  check "$dpi dpi: the failure page is painted" \
    screenshot_of_page "$window" failed 180 "$screens/dpi$dpi-failed.png"
  english && check "$dpi dpi: the Try Again button's text reads whole" reads "$window" 150 355 320 40 "Try Again"
  xdotool mousemove --window "$window" "$(px 610)" "$(px 10)" click 1
  check "$dpi dpi: the setup ends from the failure page" wine_wait 200
done
echo "screenshots in $screens (dpi<DPI>-<page>.png)"
[ "$failures" -eq 0 ]
