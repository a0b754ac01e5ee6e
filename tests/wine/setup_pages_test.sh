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
source "$root/scripts/wine/env.sh"
wine_require_i386
trap wine_cleanup EXIT

failures=0
check() { # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); return 1; fi
}

wine_prepare || exit 1
xvfb_start || exit 1

docs=$(wine_documents)
log="$docs/Orvane/Orvane Downloader/Log/install.log"
rm -rf "$docs/Orvane" "$docs/KesDebugConfig.ini"
screens="$root/build/screens"
title="Orvane Downloader Installer"
log_has() { tr -d '\r' <"$log" 2>/dev/null | grep -qF -- "$1"; }
wait_for_log() { # text seconds
  local i
  for i in $(seq 1 $(($2 * 2))); do log_has "$1" && return 0; sleep 0.5; done
  return 1
}
height_of() { xdotool getwindowgeometry "$1" | awk '/Geometry/ { split($2, g, "x"); print g[2] }'; }

wine_start "$exe"
if ! window=$(wine_window_id "$title" 300); then
  echo "FAILED: the setup window did not appear"; exit 1
fi
sleep 4
wine_screenshot "$screens/page0-welcome.png"
check "the countdown runs (Read Setup Cfg Flag logged, window open)" log_has "Read Setup Cfg Flag"

before=$(height_of "$window")
# "Custom" at the bottom right of the 622 x 405 design.
wine_click "$window" 540 372
sleep 3
after=$(height_of "$window")
check "the custom box makes the window 175 pixels taller ($before -> $after)" \
  [ "$((after - before))" = 175 ]
wine_screenshot "$screens/page0-custom.png"

# Unticking the agreement box disables the install button: a click on it
# then starts nothing.
wine_click "$window" 50 423
sleep 1
wine_click "$window" 311 379
sleep 3
check "the install button does nothing while the agreement is unticked" \
  bash -c '! tr -d "\r" <"$0" | grep -q "OnBtnInstall(OnInstall)"' "$log"
wine_click "$window" 50 423
sleep 1
wine_click "$window" 311 379
check "the install button starts the run once the agreement is ticked again" \
  wait_for_log "OnBtnInstall(OnInstall)" 20
check "the download without mirrors fails and shows the retry page" \
  wait_for_log "Download Failed. Show retry." 120
sleep 3
wine_screenshot "$screens/page3-failed.png"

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
  sleep 4
  wine_screenshot "$screens/page0-welcome-$1.png"
  wine_click "$win" 540 372
  sleep 3
  wine_screenshot "$screens/page0-custom-$1.png"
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
