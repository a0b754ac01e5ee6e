#!/usr/bin/env bash
# The setup window at 96, 144 and 192 dpi (the prefix's LogPixels, as a user
# sets the scale under Wine; Wine has one DPI for every monitor, so a move to
# a monitor of another scale cannot be shown here). At each scale the window
# is its 622 x 405 design times the factor, and 175 design pixels taller with
# the custom options; the pages' texts read whole by OCR (the install button,
# the countdown line, the custom switch); the title at the top left stands
# on the page's own background (no white block around it); the download,
# installation and finished pages follow a whole run with the loopback
# mirrors ("start after installation" unticked, so the finished page stays
# until its button is pressed), and the failure page a run of the product
# build (no mirrors). Clicks go to design points scaled.
# Screenshots of every page at every scale: build/screens/dpi<DPI>-<page>.png.
# The prefix's DPI is set back to 96 at the end.
set -uo pipefail
product_exe=$(readlink -f "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The window at 192 dpi with its options is 1244 x 1160 pixels.
export ORVANE_XVFB_SCREEN=2560x1600x24
source "$root/tests/wine/setup_run_prologue.sh"
# Wine reads the DPI when its server starts. The server writes the registry
# when it ends by itself (-w waits for that): one ended with -k keeps the
# old value.
set_dpi() { # dpi
  wineserver -k 2>/dev/null
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w 2>/dev/null
}
run_scenario_begin
run_start_mirrors || exit 1
screens=$root/build/screens
title="Orvane Downloader Installer"
log=$RUN_LOG
source "$root/tests/wine/setup_page_probe.sh"
# After the probe, whose own EXIT trap this one takes over.
trap 'set_dpi 96; run_stop; wine_cleanup; rm -rf "$probe_dir"; rm -f "$(wine_documents)/KesDebugConfig.ini"' EXIT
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

for dpi in 96 144 192; do
  echo "--- $dpi dpi"
  set_dpi "$dpi"
  probe_dpi=$dpi
  run_forget_install
  run_start_setup
  window=$(wine_window_id "$title" 300) && run_wait_log "Read Setup Cfg Flag" 120 ||
    { echo "FAILED: the setup window did not open at $dpi dpi"; failures=$((failures + 1)); continue; }
  check "$dpi dpi: the window is $(px 622) x $(px 405)" size_is "$window" "$(px 622)" "$(px 405)"
  check "$dpi dpi: the welcome page is painted" screenshot_of_page "$window" welcome 60 "$screens/dpi$dpi-welcome.png"
  check "$dpi dpi: the title stands on the welcome page's background" title_on_page "$window"
  check "$dpi dpi: the install button's text reads whole" reads "$window" 150 355 320 40 "Click to Install"
  check "$dpi dpi: the countdown line reads whole" \
    reads "$window" 3 311 616 37 "Installation will start automatically in"
  check "$dpi dpi: the custom switch reads whole" reads "$window" 474 356 135 32 "Custom"
  wine_click "$window" "$(px 540)" "$(px 372)"
  check "$dpi dpi: the custom options make the window $(px 580) high" \
    wait_until 30 size_is "$window" "$(px 622)" "$(px 580)"
  check "$dpi dpi: the options show the agreement ticked" wait_until 30 agreement_ticked "$window"
  check "$dpi dpi: the folder box is painted with the options" folder_box_painted "$window" && shot_as custom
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
  check "$dpi dpi: the start button's text reads whole" reads "$window" 40 355 542 40 "Start Orvane Downloader"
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
  check "$dpi dpi: the Try Again button's text reads whole" reads "$window" 150 355 320 40 "Try Again"
  xdotool mousemove --window "$window" "$(px 610)" "$(px 10)" click 1
  check "$dpi dpi: the setup ends from the failure page" wine_wait 200
done
echo "screenshots in $screens (dpi<DPI>-<page>.png)"
[ "$failures" -eq 0 ]
