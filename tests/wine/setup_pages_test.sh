#!/usr/bin/env bash
# The setup window's pages under Wine with the descriptor the build embeds by
# default (no mirrors, so every download fails): the welcome page and its
# countdown line, the custom options (the window 175 pixels taller, the
# install button disabled while the agreement box is unticked), the failure
# page after the install button, and closing there without a question.
# Screenshots of each page go to build/screens.
set -uo pipefail
exe=$(readlink -f "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/window_test_prologue.sh"

wine_prepare || exit 1
xvfb_start || exit 1

docs=$(wine_documents)
log="$docs/Orvane/Orvane Downloader/Log/install.log"
rm -rf "$docs/Orvane" "$docs/KesDebugConfig.ini"
screens="$root/build/screens"
title="Orvane Downloader Installer"
source "$root/tests/wine/setup_page_probe.sh"

wine_start "$exe"
if ! window=$(wine_window_id "$title" 300); then
  echo "FAILED: the setup window did not appear"; exit 1
fi
check "the welcome page is painted" screenshot_of_page "$window" welcome 60 "$screens/page0-welcome.png"
check "the countdown runs (Read Setup Cfg Flag logged, window open)" wait_for_log "Read Setup Cfg Flag" 30

before=$(height_of "$window")
# "Custom" at the bottom right of the 622 x 405 design.
wine_click "$window" 540 372
check "the custom box makes the window 175 pixels taller" wait_until 30 height_is "$window" $((before + 175))
check "the options show the agreement ticked" wait_until 30 agreement_ticked "$window"
check "the folder box is painted with the options" folder_box_painted "$window"
cp "$shot" "$screens/page0-custom.png"

# Unticking the agreement box disables the install button: a click on it
# then starts nothing. The window handles clicks in order, so once the box
# shows ticked again the click on the inert button has been handled.
wine_click "$window" 50 423
check "the agreement box shows unticked" wait_until 30 agreement_unticked "$window"
wine_click "$window" 311 379
wine_click "$window" 50 423
check "the agreement box shows ticked again" wait_until 30 agreement_ticked "$window"
check "the install button did nothing while the agreement was unticked" \
  bash -c '! tr -d "\r" <"$0" | grep -q "OnBtnInstall(OnInstall)"' "$log"
wine_click "$window" 311 379
check "the install button starts the run once the agreement is ticked again" \
  wait_for_log "OnBtnInstall(OnInstall)" 20
check "the download page is painted" screenshot_of_page "$window" download 20 "$screens/page1-download.png"
check "the download without mirrors fails and shows the retry page" \
  wait_for_log "Download Failed. Show retry." 120
# The page change comes from the download's worker; the window shows it at
# once (a few seconds cover the screenshots under emulation).
logged=$SECONDS
check "the failure page is painted (white page, band, Try Again)" \
  screenshot_of_page "$window" failed 10 "$screens/page3-failed.png"
echo "  failure page seen $((SECONDS - logged)) s after the log line (screenshots: $pages_seen)"

# Page 3 closes without a question.
xdotool mousemove --window "$window" 610 10 click 1
if ! wine_wait 200; then
  echo "FAILED: the setup did not end after the close button on page 3"; failures=$((failures + 1))
fi
check "the end report was attempted and the log ends with Exit app." log_has "Exit app."
check "the closing worker listed the program folder" wait_for_log "file list:" 1

# German and Japanese through the test-language switch: the welcome page and
# the custom options, then Escape ends the setup.
language_run() { # name language-id
  printf '[root]\r\nsetup_test_language=%s\r\n' "$2" >"$docs/KesDebugConfig.ini"
  wine_start "$exe"
  local win
  if ! win=$(wine_window_id "$title" 300); then
    echo "FAILED: the $1 setup window did not appear"; failures=$((failures + 1)); return 1
  fi
  check "$1 welcome page painted" screenshot_of_page "$win" welcome 60 "$screens/page0-welcome-$1.png"
  local before
  before=$(height_of "$win")
  wine_click "$win" 540 372
  check "$1 custom options open" wait_until 30 height_is "$win" $((before + 175))
  check "$1 options painted (agreement ticked)" wait_until 30 agreement_ticked "$win"
  check "$1 folder box painted with the options" folder_box_painted "$win"
  cp "$shot" "$screens/page0-custom-$1.png"
  wine_key "$win" Escape
  if ! wine_wait 120; then
    echo "FAILED: the $1 setup did not end after Escape"; failures=$((failures + 1)); return 1
  fi
  echo "ok: $1 pages shown and ended by Escape"
}
language_run german 1031
language_run japanese 1041
rm -f "$docs/KesDebugConfig.ini"

tr -d '\r' <"$log" | grep -E "OnBtnInstall|Download|FreeSpace|Install Path|file list|OnBtnClose|Exit" | sed 's/^/  | /'
echo "screenshots in $screens"
[ "$failures" -eq 0 ]
